// CSV as the batch command reads its manifest and writes its summary: fields
// separated by commas, a field that holds a comma, a double quote, CR or LF quoted
// with double quotes and its quotes doubled; rows end in CR LF or LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using CCsvRow = std::vector<std::string>;

// The rows of text. A quoted field may span lines. A final line end is optional;
// empty lines are no rows. False, with the reason and its line number in strError,
// for a quote that is never closed or text after a closing quote.
[[nodiscard]] bool ParseCsv(std::string_view text, std::vector<CCsvRow>& vecRows, std::string& strError);

// One row of fields, quoted where needed, ending in CR LF.
[[nodiscard]] std::string FormatCsvRow(const CCsvRow& row);
