#pragma once
// The HTML report of the message list: a page with one table, the column titles in
// a header row and one row per shown message, written as UTF-16 little-endian with
// a byte-order mark. A complete page on its own: it refers to no other file.

#include "file_requests.h"

#include <QByteArray>
#include <QString>

#include <vector>

// What the grid shows, in the order it shows it: the titles of the visible columns
// left to right, and for each shown row (current sort order, filtered rows left
// out) the text of each of those cells. A row with fewer texts than columns gets
// empty cells; texts past the last column are not written.
struct CHtmlReportTable {
    std::vector<QString> ColumnTitles;
    std::vector<std::vector<QString>> Rows;
};

// The save dialog of the Export command. Linux names are case-sensitive, so the
// filter names the upper-case extension too.
inline const CSaveFileRequest kHtmlReportSaveRequest{QStringLiteral(".HTML Files (*.html *.HTML)"),
                                                     QStringLiteral("HTML")};

inline const QString kStrHtmlReportNoItems =
    QStringLiteral("No item is present in the list to save the data as HTML.");
inline const QString kStrHtmlReportNoPath = QStringLiteral("Please select valid HTML path to save the data.");
inline const QString kStrHtmlReportFailed = QStringLiteral("Failed to create HTML file for recovered list data.");
inline const QString kStrHtmlReportSaved = QStringLiteral("Saving completed, list data is saved in HTML file.");

// A cell's text as the page must hold it so that the browser shows exactly that
// text: "&", "<" and ">" escaped; an empty text becomes "&nbsp;" so the cell keeps
// its border.
[[nodiscard]] QString EscapeHtmlReportCell(const QString& strText);

// The page text: title part, table (header row, then the rows), end of page. Lines
// of the table end in CR LF; nothing follows the closing tag.
[[nodiscard]] QString BuildHtmlReportPage(const CHtmlReportTable& table);

// The file's bytes: FF FE, then the page text as UTF-16 little-endian code units.
[[nodiscard]] QByteArray EncodeHtmlReport(const QString& strPage);

struct CHtmlReportStatus {
    bool Written = true;
    // Why the report could not be written (names the file and the system's reason);
    // empty when written.
    QString Reason;
};

// Writes the report of table to strPath. The bytes go to a new file beside strPath,
// which replaces strPath only once every byte is written and the file closed: a
// failure leaves no partial file and an earlier file at strPath as it was.
[[nodiscard]] CHtmlReportStatus WriteHtmlReport(const QString& strPath, const CHtmlReportTable& table);
