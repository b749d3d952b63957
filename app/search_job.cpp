#include "search_job.h"

#include "mail/mail_read_options.h"
#include "scan_pace.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <exception>

namespace {

QString DecodeNativePath(const std::string& strPath)
{
    return QFile::decodeName(QByteArray::fromStdString(strPath));
}

QString CountText(std::int64_t n, const char* pOne, const char* pMany)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? pOne : pMany));
}

// "Searching Mail/Inbox [3 found / 120 searched]": the folder being searched and the
// counts so far.
QString FormatSearchCaption(const QString& strFolder, std::int64_t nHits, std::int64_t nSearched)
{
    return QStringLiteral("Searching %1 [%2 found / %3 searched]").arg(strFolder).arg(nHits).arg(nSearched);
}

}  // namespace

QString FormatSearchTotal(const CSearchCounts& counts)
{
    QString strLine = CountText(counts.Hits, "message", "messages") + QStringLiteral(" found in %1 searched")
                                                                          .arg(counts.Searched);
    if (counts.NotRead > 0)
        strLine += QStringLiteral(", %1 could not be read").arg(counts.NotRead);
    if (counts.FoldersNotRead > 0)
        strLine += QStringLiteral(", ") + CountText(counts.FoldersNotRead, "folder", "folders")
                   + QStringLiteral(" could not be read");
    strLine += QLatin1Char('.');
    return counts.Stopped ? QStringLiteral("The search was stopped: ") + strLine : strLine;
}

// Turns the core's findings into rows, log entries and progress, on the worker.
class CSearchJob::CListener : public CSearchListener {
public:
    // The counts and the progress position start where the folders before left them.
    CListener(CSearchJob& job, const CSearchFolder& folder, std::stop_token stop, const CSearchCounts& before,
              int nFolderPos)
        : m_job(job), m_folder(folder), m_stop(std::move(stop)), m_nHits(before.Hits), m_nSearched(before.Searched),
          m_nFolderPos(nFolderPos)
    {
        m_sinceBatch.start();
        m_sinceShown.start();
    }

    bool OnHit(CSearchHit&& hit) override
    {
        if (m_stop.stop_requested())
            return false;
        CMessageTextStore& store = *m_job.m_params.TextStore;
        CMessageRow row = MakeMessageRow(store, m_job.m_texts, hit.Summary, hit.Name);
        row.DateInstant = hit.DateInstant;
        row.MailboxSpan = hit.MailboxSpan;
        // Every hit of the folder shares the same kept path and name.
        if (m_folderPath.empty()) {
            m_folderPath = store.Keep(m_job.m_texts, m_folder.Path);
            m_folderText = store.Keep(m_job.m_texts, m_folder.Text.toStdU16String());
        }
        row.FolderPath = m_folderPath;
        row.FolderText = m_folderText;
        row.RowId = m_nHits;
        row.SerialNo = m_nHits + 1;
        m_job.m_vRows.push_back(row);
        ++m_nHits;
        return true;
    }

    bool OnMessageSearched(bool bNextReady) override
    {
        ++m_nSearched;
        if (m_job.m_vRows.size() >= kScanBatchRows || (!bNextReady && !m_job.m_vRows.empty())
            || m_sinceBatch.hasExpired(kScanBatchPeriodMs)) {
            m_job.FlushRows();
            m_sinceBatch.restart();
        }
        if (m_sinceShown.hasExpired(kScanProgressPeriodMs)) {
            m_job.FlushRows();
            emit m_job.progress(FormatSearchCaption(m_folder.Text, m_nHits, m_nSearched), m_nFolderPos);
            m_sinceShown.restart();
        }
        return !m_stop.stop_requested();
    }

    void OnMessageNotRead(const std::string& strPath, const std::string& strReason) override
    {
        QString strLine = DecodeNativePath(strPath);
        if (!strReason.empty())
            strLine += QStringLiteral(" (") + QString::fromStdString(strReason) + QLatin1Char(')');
        m_job.FlushRows();
        emit m_job.logEntry(CLogEntry::Make(ELogEntryKind::FileNotRead, strLine));
    }

    void OnFolderNotRead(const std::string& strFolderPath, int) override
    {
        m_job.FlushRows();
        emit m_job.logEntry(CLogEntry::Make(ELogEntryKind::FolderNotRead, DecodeNativePath(strFolderPath)));
    }

private:
    CSearchJob& m_job;
    const CSearchFolder& m_folder;
    std::stop_token m_stop;
    std::int64_t m_nHits;
    std::int64_t m_nSearched;
    const int m_nFolderPos;
    std::string_view m_folderPath;
    std::u16string_view m_folderText;
    QElapsedTimer m_sinceBatch;
    QElapsedTimer m_sinceShown;
};

CSearchJob::CSearchJob(CSearchParams params) : m_params(std::move(params)) {}

void CSearchJob::Run(std::stop_token stop)
{
    CSearchCounts counts;
    // Whatever ends the search, the hits found so far stay and the end is reported:
    // the program never ends with the search.
    try {
        Search(stop, counts);
    } catch (const std::exception& error) {
        FlushRows();
        emit logEntry(CLogEntry::Make(ELogEntryKind::Text,
                                      QStringLiteral("The search ended early: ") + QString::fromLocal8Bit(error.what())));
        counts.Stopped = true;
    } catch (...) {
        FlushRows();
        emit logEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("The search ended early: an unexpected error.")));
        counts.Stopped = true;
    }
    emit finished(counts);
}

void CSearchJob::FlushRows()
{
    if (m_vRows.empty())
        return;
    emit hitsReady(m_vRows);
    m_vRows.clear();
}

void CSearchJob::Search(std::stop_token stop, CSearchCounts& counts)
{
    const CMessageMatcher matcher(m_params.Text.toStdU16String());
    CMessageScanOptions options;
    options.Read = MakeMailReadOptionsFromEnvironment();
    options.Work = kScanWork;
    m_vRows.reserve(kScanBatchRows);
    int nDone = 0;
    // One folder at a time, so that the caption names the folder being searched and
    // the progress bar moves with the folders done.
    for (const CSearchFolder& folder : m_params.Folders) {
        if (stop.stop_requested()) {
            counts.Stopped = true;
            break;
        }
        CListener listener(*this, folder, stop, counts, nDone);
        const CSearchCounts one = SearchFolders({folder.Path}, matcher, m_params.Rule, stop, listener, options);
        FlushRows();
        counts.Searched += one.Searched;
        counts.Hits += one.Hits;
        counts.NotRead += one.NotRead;
        counts.FoldersNotRead += one.FoldersNotRead;
        counts.Stopped = counts.Stopped || one.Stopped;
        ++nDone;
        emit progress(FormatSearchCaption(folder.Text, counts.Hits, counts.Searched), nDone);
    }
}
