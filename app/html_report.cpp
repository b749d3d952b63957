#include "html_report.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

const QString kStrCrLf = QStringLiteral("\r\n");

void AppendHeaderRow(QString& strPage, const std::vector<QString>& titles)
{
    strPage += QStringLiteral(" <TR>") + kStrCrLf;
    // Titles are the grid's own texts, written as they are.
    for (const QString& strTitle : titles)
        strPage += QStringLiteral("  <TH>") + strTitle + QStringLiteral("</TH>") + kStrCrLf;
    strPage += QStringLiteral("</TR>") + kStrCrLf;
}

void AppendRow(QString& strPage, const std::vector<QString>& cells, std::size_t nColumns)
{
    strPage += QStringLiteral(" <TR>") + kStrCrLf;
    for (std::size_t nColumn = 0; nColumn < nColumns; ++nColumn) {
        const QString strCell = nColumn < cells.size() ? cells[nColumn] : QString();
        strPage += QStringLiteral("  <TD>") + EscapeHtmlReportCell(strCell) + QStringLiteral("</TD>") + kStrCrLf;
    }
    strPage += QStringLiteral(" </TR>") + kStrCrLf;
}

QString ErrorText(int nError)
{
    return QString::fromStdString(std::generic_category().message(nError));
}

// 0 or the errno of the failed write; after a short write the rest is written again.
int WriteAll(int nFd, const QByteArray& bytes)
{
    qsizetype nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t nWritten =
            ::write(nFd, bytes.constData() + nDone, static_cast<std::size_t>(bytes.size() - nDone));
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (nWritten == 0)
            return EIO;
        nDone += nWritten;
    }
    return 0;
}

CHtmlReportStatus Failed(const QString& strPath, const QString& strWhy)
{
    return {false, QStringLiteral("The report \"%1\" could not be written: %2.").arg(strPath, strWhy)};
}

}  // namespace

QString EscapeHtmlReportCell(const QString& strText)
{
    if (strText.isEmpty())
        return QStringLiteral("&nbsp;");
    QString strEscaped;
    strEscaped.reserve(strText.size());
    for (const QChar ch : strText) {
        if (ch == QLatin1Char('&'))
            strEscaped += QStringLiteral("&amp;");
        else if (ch == QLatin1Char('<'))
            strEscaped += QStringLiteral("&lt;");
        else if (ch == QLatin1Char('>'))
            strEscaped += QStringLiteral("&gt;");
        else
            strEscaped += ch;
    }
    return strEscaped;
}

QString BuildHtmlReportPage(const CHtmlReportTable& table)
{
    QString strPage = QStringLiteral(
        "<html><head><title>Orvane EML to NSF Converter Report</title></head><body>");
    strPage += QStringLiteral("<TABLE BORDER=1>") + kStrCrLf;
    AppendHeaderRow(strPage, table.ColumnTitles);
    for (const std::vector<QString>& cells : table.Rows)
        AppendRow(strPage, cells, table.ColumnTitles.size());
    strPage += QStringLiteral("</TABLE>") + kStrCrLf;
    strPage += QStringLiteral("</body></html>");
    return strPage;
}

QByteArray EncodeHtmlReport(const QString& strPage)
{
    QByteArray bytes(2 + 2 * strPage.size(), Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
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
    for (int nAttempt = 0; nAttempt < 100 && nFd < 0; ++nAttempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        nFd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (nFd < 0 && errno != EEXIST)
            return Failed(strPath, ErrorText(errno));
    }
    if (nFd < 0)
        return Failed(strPath, ErrorText(EEXIST));

    int nError = WriteAll(nFd, bytes);
    if (nError == 0 && ::fsync(nFd) != 0)
        nError = errno;
    // A delayed write error (NFS, quota) shows only here.
    if (::close(nFd) != 0 && nError == 0 && errno != EINTR)
        nError = errno;
    if (nError == 0 && ::rename(temp.constData(), target.constData()) != 0)
        nError = errno;
    if (nError != 0) {
        ::unlink(temp.constData());
        return Failed(strPath, ErrorText(nError));
    }
    return {};
}
