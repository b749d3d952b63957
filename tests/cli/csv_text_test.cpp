/*
 * Checks ParseCsv and FormatCsvRow from cli/csv_text.h. Table-driven cases parse text and compare
 * the whole row vector, a direct test checks the error text for malformed quoting, and a round
 * trip checks that formatted rows parse back unchanged.
 */
#include "cli/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CCsvCase {
    const char* name;
    std::string text;
    std::vector<CCsvRow> rows;
};

class CsvParse : public ::testing::TestWithParam<CCsvCase> {};

TEST_P(CsvParse, GivesRowsOfFields)
{
    std::vector<CCsvRow> vecRows;
    std::string strError;
    ASSERT_TRUE(ParseCsv(GetParam().text, vecRows, strError)) << strError;
    // Whole vectors are compared, so row count, field count and field order must all match.
    EXPECT_EQ(vecRows, GetParam().rows);
}

// Cases cover LF and CRLF ends, a missing last line end, empty fields, doubled quotes and line
// ends inside quotes, blank lines giving no row, and a quote inside an unquoted field kept as
// text.
INSTANTIATE_TEST_SUITE_P(
    Rows, CsvParse,
    ::testing::Values(
        CCsvCase{"plain_lf", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        CCsvCase{"crlf_without_last_end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        CCsvCase{"empty_fields_kept", "a,,\n,\n", {{"a", "", ""}, {"", ""}}},
        CCsvCase{"quoted_comma_quote_and_line_end", "\"x, \"\"y\"\"\r\nz\",w\n", {{"x, \"y\"\r\nz", "w"}}},
        CCsvCase{"empty_quoted_field", "\"\",a\n", {{"", "a"}}},
        CCsvCase{"blank_lines_are_no_rows", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        CCsvCase{"quote_inside_unquoted_field_is_text", "a\"b,c\n", {{"a\"b", "c"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvParse, RefusesAnOpenQuoteAndTextAfterAClosingQuote)
{
    std::vector<CCsvRow> vecRows;
    std::string strError;
    EXPECT_FALSE(ParseCsv("a\n\"b,c\n", vecRows, strError));
    EXPECT_EQ(strError, "line 3: a quoted field is not closed");
    EXPECT_FALSE(ParseCsv("\"b\"x,c\n", vecRows, strError));
    EXPECT_EQ(strError, "line 1: text after a closing quote");
}

TEST(CsvFormat, QuotesWhatNeedsItAndReadsBackTheSame)
{
    const CCsvRow row{"plain", "a,b", "say \"hi\"", "two\nlines", ""};
    // Fields holding a comma, a quote or a line end are quoted with inner quotes doubled, plain
    // and empty fields stay bare, and each row ends with CR LF.
    EXPECT_EQ(FormatCsvRow(row), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
    std::vector<CCsvRow> vecRows;
    std::string strError;
    ASSERT_TRUE(ParseCsv(FormatCsvRow(row) + FormatCsvRow(row), vecRows, strError));
    EXPECT_EQ(vecRows, (std::vector<CCsvRow>{row, row}));
}

} // namespace
