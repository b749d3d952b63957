/*
 * Writes the message list as one HTML page. BuildHtmlReportPage puts the whole page into a single
 * QString, with AppendRow sending each cell through AppendEscapedCell. EncodeHtmlReport turns that
 * text into UTF-16 little-endian bytes behind a byte-order mark. WriteHtmlReport puts those bytes
 * in a new temporary file beside the target, copies an earlier report's permission bits, syncs and
 * closes the file, and renames it over the target. Each system error comes back as errno text
 * through Failed.
 */
#include "html_report.h"

#include "app_texts.h"

#include "platform/write_all.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

// Escapes into the page being built, so a large list makes no string per cell.
void AppendEscapedCell(QString& strPage, const QString& strText)
{
    if (strText.isEmpty()) {
        strPage += u"&nbsp;";
        return;
    }
    const QStringView text(strText);
    // Plain runs between entities are copied in one append each. For "a<b" that is "a", then
    // "&lt;", then "b", which gives "a&lt;b".
    qsizetype nPlain = 0;  // start of the text not yet copied
    for (qsizetype n = 0; n < text.size(); ++n) {
        const char16_t ch = text[n].unicode();
        const char16_t* pEntity = ch == u'&'   ? u"&amp;"
                                  : ch == u'<' ? u"&lt;"
                                  : ch == u'>' ? u"&gt;"
                                               : nullptr;
        if (pEntity == nullptr)
            continue;
        strPage += text.mid(nPlain, n - nPlain);
        strPage += QStringView(pEntity);
        nPlain = n + 1;
    }
    // The plain tail. When no entity was found, this copies the whole text at once.
    strPage += text.mid(nPlain);
}

void AppendHeaderRow(QString& strPage, const std::vector<QString>& titles)
{
    strPage += u" <TR>\r\n";
    // Titles are the grid's own texts, written as they are.
    for (const QString& strTitle : titles) {
        strPage += u"  <TH>";
        strPage += strTitle;
        strPage += u"</TH>\r\n";
    }
    strPage += u"</TR>\r\n";
}

void AppendRow(QString& strPage, const std::vector<QString>& cells, std::size_t nColumns)
{
    static const QString kStrEmpty;
    strPage += u" <TR>\r\n";
    for (std::size_t nColumn = 0; nColumn < nColumns; ++nColumn) {
        strPage += u"  <TD>";
        // A missing cell gets the empty text, which AppendEscapedCell writes as "&nbsp;".
        AppendEscapedCell(strPage, nColumn < cells.size() ? cells[nColumn] : kStrEmpty);
        strPage += u"</TD>\r\n";
    }
    strPage += u" </TR>\r\n";
}

QString ErrorText(int nError)
{
    return QString::fromStdString(std::generic_category().message(nError));
}

CHtmlReportStatus Failed(const QString& strPath, const QString& strWhy)
{
    return {false, QStringLiteral("The report \"%1\" could not be written: %2.").arg(strPath, strWhy)};
}

}  // namespace

QString EscapeHtmlReportCell(const QString& strText)
{
    QString strEscaped;
    AppendEscapedCell(strEscaped, strText);
    return strEscaped;
}

QString BuildHtmlReportPage(const CHtmlReportTable& table)
{
    QString strPage = QStringLiteral("<html><head><title>") + kStrAppTitle
                      + QStringLiteral(" Report</title></head><body><TABLE BORDER=1>\r\n");
    AppendHeaderRow(strPage, table.ColumnTitles);
    for (const std::vector<QString>& cells : table.Rows)
        AppendRow(strPage, cells, table.ColumnTitles.size());
    strPage += u"</TABLE>\r\n</body></html>";
    return strPage;
}

QByteArray EncodeHtmlReport(const QString& strPage)
{
    // Two bytes for the mark and two per UTF-16 code unit, so a page of 10 units takes 22 bytes.
    // Every byte is written below, so none is left uninitialized.
    QByteArray bytes(2 + 2 * strPage.size(), Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    // Swaps bytes only on a big-endian host, so the file is little-endian on any machine.
    qToLittleEndian<char16_t>(strPage.utf16(), strPage.size(), bytes.data() + 2);
    return bytes;
}

CHtmlReportStatus WriteHtmlReport(const QString& strPath, const CHtmlReportTable& table)
{
    if (strPath.isEmpty())
        return {false, QStringLiteral("No file name was chosen, so the report was not written.")};
    const QByteArray bytes = EncodeHtmlReport(BuildHtmlReportPage(table));
    const QByteArray target = QFile::encodeName(strPath);

    // A new file of our own beside the target, so that the rename below stays
    // within one file system and an earlier report is touched only by it.
    QByteArray temp;
    int nFd = -1;
    // A random hex suffix on the target's name. O_EXCL makes open fail when the name already
    // exists, so only a file this call created is ever used. A name clash tries again, up to 100
    // times, while any other error ends the write at once.
    for (int nAttempt = 0; nAttempt < 100 && nFd < 0; ++nAttempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        nFd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (nFd < 0 && errno != EEXIST)
            return Failed(strPath, ErrorText(errno));
    }
    // Every one of the 100 names was already taken.
    if (nFd < 0)
        return Failed(strPath, ErrorText(EEXIST));

    int nError = WriteAll(nFd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // A report written over an earlier one keeps who may read it.
    struct stat earlier {};
    // When nothing exists at the target yet, stat fails and the new file keeps 0666 as the umask
    // reduces it. The mask keeps only the permission, setuid, setgid and sticky bits.
    if (nError == 0 && ::stat(target.constData(), &earlier) == 0 && ::fchmod(nFd, earlier.st_mode & 07777) != 0)
        nError = errno;
    // The bytes are on disk before the rename makes them the report.
    if (nError == 0 && ::fsync(nFd) != 0)
        nError = errno;
    // A delayed write error (NFS, quota) shows only here.
    if (::close(nFd) != 0 && nError == 0 && errno != EINTR)
        nError = errno;
    // Within one file system, rename replaces the target in a single step.
    if (nError == 0 && ::rename(temp.constData(), target.constData()) != 0)
        nError = errno;
    if (nError != 0) {
        ::unlink(temp.constData());
        return Failed(strPath, ErrorText(nError));
    }
    // A default status means written, with an empty reason.
    return {};
}
