#include "folder_scan_job.h"

#include "foldertree/message_scan.h"
#include "scan_pace.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <climits>
#include <exception>
#include <optional>

namespace {

int ClampToInt(std::int64_t nValue)
{
    return static_cast<int>(std::min<std::int64_t>(nValue, INT_MAX));
}

// "Inbox [12 / 300]": the folder being listed, the rows listed and the files counted.
QString FormatScanCaption(const QString& strItemText, std::int64_t nListed, std::int64_t nTotal)
{
    return QStringLiteral("%1 [%2 / %3]").arg(strItemText).arg(nListed).arg(nTotal);
}

// What a reading thread keeps of a message for its row: the record is let go there.
struct CListedMessage {
    std::size_t Index = 0;
    bool Read = false;
    std::string Error;  // when not read: a short reason, or nothing
    CMailSummary Summary;
    std::optional<std::int64_t> DateInstant;
};

QString DecodeNativePath(const std::string& strPath)
{
    return QFile::decodeName(QByteArray::fromStdString(strPath));
}

}  // namespace

CFolderScanJob::CFolderScanJob(CFolderScanParams params) : m_params(std::move(params)) {}

void CFolderScanJob::Run(std::stop_token stop)
{
    // Whatever ends the listing, the rows listed so far stay and the end is reported:
    // the program never ends with the listing.
    try {
        List(stop);
    } catch (const std::exception& error) {
        FlushRows();
        emit logEntry(CLogEntry::Make(ELogEntryKind::Text,
                                      QStringLiteral("The listing ended early: ") + QString::fromLocal8Bit(error.what())));
    } catch (...) {
        FlushRows();
        emit logEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("The listing ended early: an unexpected error.")));
    }
    emit finished();
}

void CFolderScanJob::FlushRows()
{
    if (m_vRows.empty())
        return;
    emit rowsReady(m_vRows);
    m_vRows.clear();
}

void CFolderScanJob::List(std::stop_token stop)
{
    if (m_params.FolderPath.empty())
        return;
    emit logEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("Counting Mails in selected Folder")));
    // One listing gives the count and the order: names by their bytes, the order of
    // the command line's list and of the conversion.
    CMessageScan scan;
    if (!scan.List(m_params.FolderPath, nullptr, m_params.Rule)) {
        // Gone or closed to us since Open: the empty list says why.
        emit logEntry(CLogEntry::Make(ELogEntryKind::FolderNotRead, DecodeNativePath(m_params.FolderPath)));
        return;
    }
    const auto nTotal = static_cast<std::int64_t>(scan.GetCount());
    emit counted(nTotal);
    emit logEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("Processing emails in selected Folder")));

    m_vRows.reserve(kScanBatchRows);
    CMessageTextStore::CWriter texts;
    std::int64_t n = 0;
    QElapsedTimer sinceShown;
    sinceShown.start();
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    const CMessageScanOptions options{
        .Needs = GetMessageRowNeeds(), .Read = m_params.Read, .Work = kScanWork};
    // Each reading thread makes its messages' summaries (the texts of a row) and lets
    // the records go; this thread only keeps the texts and hands rows over.
    (void)scan.RunMaking(
        options, stop,
        [](CScannedMessage&& message) {
            CListedMessage listed;
            listed.Index = message.Index;
            listed.Read = message.IsRead();
            listed.Error = std::move(message.Error);
            if (listed.Read) {
                listed.Summary = BuildMailSummary(message.Record);
                if (message.Record.PostedDate)
                    listed.DateInstant = message.Record.PostedDate->UtcSeconds;
            }
            return listed;
        },
        [&](CListedMessage&& listed, bool bNextReady) {
            if (stop.stop_requested())
                return false;
            if (!listed.Read) {
                // No row; the log names the file and the caption shows the gap.
                QString strLine = DecodeNativePath(scan.GetPath(listed.Index));
                if (!listed.Error.empty())
                    strLine += QStringLiteral(" (") + QString::fromStdString(listed.Error) + QLatin1Char(')');
                FlushRows();
                emit logEntry(CLogEntry::Make(ELogEntryKind::FileNotRead, strLine));
                return true;
            }
            CMessageRow row = MakeMessageRow(*m_params.TextStore, texts, listed.Summary, scan.GetNames()[listed.Index]);
            row.DateInstant = listed.DateInstant;
            if (const CMailboxSpan* pSpan = scan.GetMailboxSpan(listed.Index))
                row.MailboxSpan = *pSpan;
            row.RowId = n;
            row.SerialNo = n + 1;
            m_vRows.push_back(row);
            ++n;
            if (m_vRows.size() >= kScanBatchRows || !bNextReady || sinceBatch.hasExpired(kScanBatchPeriodMs)) {
                FlushRows();
                sinceBatch.restart();
            }
            if (sinceShown.hasExpired(kScanProgressPeriodMs)) {
                FlushRows();
                emit progress(FormatScanCaption(m_params.ItemText, n, nTotal), ClampToInt(n));
                sinceShown.restart();
            }
            return true;
        });
    FlushRows();
    emit progress(n > 0 ? FormatScanCaption(m_params.ItemText, n, nTotal) : QString(), ClampToInt(nTotal));
}
