/*
 * Reads and writes CSV text. ParseCsv makes one pass over the text: bInQuotes, bAfterQuote and
 * bRowStarted decide what each character means, endRow closes the current row, and nLine counts
 * lines for error messages. FormatCsvRow quotes only the fields that need it and ends each row
 * with CRLF.
 */
#include "cli/csv_text.h"

bool ParseCsv(std::string_view text, std::vector<CCsvRow>& vecRows, std::string& strError)
{
    // vecRows is cleared first, so after a failure it holds only the rows parsed before the error.
    vecRows.clear();
    CCsvRow row;
    std::string strField;
    bool bInQuotes = false;
    bool bAfterQuote = false;  // the field's closing quote was read
    bool bRowStarted = false;
    int nLine = 1;
    // A row in which no character was read is dropped, so blank lines give no row; a line ","
    // gives two empty fields.
    const auto endRow = [&] {
        if (bRowStarted) {
            row.push_back(std::move(strField));
            vecRows.push_back(std::move(row));
        }
        row.clear();
        strField.clear();
        bRowStarted = bAfterQuote = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (bInQuotes) {
            // Inside quotes, "" is one literal quote, and a newline is kept in the field but still
            // counted for nLine.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                strField += '"';
                ++i;
            } else if (ch == '"') {
                bInQuotes = false;
                bAfterQuote = true;
            } else {
                nLine += ch == '\n' ? 1 : 0;
                strField += ch;
            }
            continue;
        }
        if (ch == ',') {
            row.push_back(std::move(strField));
            strField.clear();
            bRowStarted = true;
            bAfterQuote = false;
        } else if (ch == '\n' || (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += ch == '\r' ? 1 : 0;
            endRow();
            ++nLine;
        } else if (bAfterQuote) {
            strError = "line " + std::to_string(nLine) + ": text after a closing quote";
            return false;
        } else if (ch == '"' && strField.empty()) {
            bInQuotes = bRowStarted = true;
        } else {
            strField += ch;
            bRowStarted = true;
        }
    }
    // The line reported for an unclosed quote is the one where the text ended.
    if (bInQuotes) {
        strError = "line " + std::to_string(nLine) + ": a quoted field is not closed";
        return false;
    }
    // Keeps a last row that has no line end after it.
    endRow();
    return true;
}

std::string FormatCsvRow(const CCsvRow& row)
{
    std::string strRow;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            strRow += ',';
        const std::string& strField = row[i];
        // Only fields containing a comma, quote, CR or LF are quoted, and their quotes are
        // doubled: say "x" becomes "say ""x""".
        if (strField.find_first_of(",\"\r\n") == std::string::npos) {
            strRow += strField;
            continue;
        }
        strRow += '"';
        for (const char ch : strField) {
            if (ch == '"')
                strRow += '"';
            strRow += ch;
        }
        strRow += '"';
    }
    // Every row ends with CRLF, which ParseCsv accepts as a row end.
    strRow += "\r\n";
    return strRow;
}
