#include "html_report.h"

#include <QSaveFile>
#include <QtEndian>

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
    // The new file stays beside the old one until commit() renames it into place;
    // it is removed on every failure.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return Failed(strPath, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString strWhy = file.errorString();
        file.cancelWriting();
        return Failed(strPath, strWhy);
    }
    if (!file.commit())
        return Failed(strPath, file.errorString());
    return {};
}
