/*
 * Checks the ASCII-only case helpers. A parameterised table runs EqualsNoCase, StartsWithNoCase
 * and EndsWithNoCase on each row's pair of strings. A plain test checks ToLowerAscii on a byte
 * string and on single UTF-16 units, and both tests show that only the letters A to Z are folded.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct CaseRow {
    const char* name;
    std::string text;
    std::string other;
    // Each flag is the expected result with text as the first argument, so other is the prefix or
    // suffix being looked for.
    bool bEqual;       // EqualsNoCase(text, other)
    bool bStarts;      // StartsWithNoCase(text, other)
    bool bEnds;        // EndsWithNoCase(text, other)
};

// gtest uses this overload to print a failing row by its name instead of dumping its bytes.
void PrintTo(const CaseRow& row, std::ostream* pOut) { *pOut << row.name; }

class AsciiCase : public ::testing::TestWithParam<CaseRow> {};

TEST_P(AsciiCase, FoldsOnlyAsciiLetters)
{
    const CaseRow& row = GetParam();
    EXPECT_EQ(EqualsNoCase(row.text, row.other), row.bEqual);
    EXPECT_EQ(StartsWithNoCase(row.text, row.other), row.bStarts);
    EXPECT_EQ(EndsWithNoCase(row.text, row.other), row.bEnds);
}

// The empty_other row shows that an empty prefix or suffix matches any text while equality does
// not. The last lambda makes each row's name the test suffix, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AsciiCase, ::testing::Values(
    CaseRow{"same_letters_other_case", "Content-Type", "content-TYPE", true, true, true},
    CaseRow{"prefix", "multipart/mixed", "MULTIPART", false, true, false},
    CaseRow{"suffix", "m.EML", ".eml", false, false, true},
    CaseRow{"longer_other", "eml", ".eml", false, false, false},
    CaseRow{"empty_other", "abc", "", false, true, true},
    CaseRow{"both_empty", "", "", true, true, true},
    // the bytes next to the letters in ASCII ('@' '[' '`' '{') are no letters
    CaseRow{"neighbours_of_letters", "@[", "`{", false, false, false},
    // a UTF-8 letter is not folded, whatever the locale
    CaseRow{"utf8_letters_unfolded", "\xC3\x84", "\xC3\xA4", false, false, false},
    CaseRow{"latin1_bytes_unfolded", "\xC4", "\xE4", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AsciiCase, LowerCaseCopyAndUnits)
{
    // Bytes outside ASCII pass through the string overload unchanged while the ASCII letters
    // around them are lowered.
    EXPECT_EQ(ToLowerAscii(std::string_view("ISO-8859-1 \xC3\x84Z")), "iso-8859-1 \xC3\x84z");
    EXPECT_EQ(ToLowerAscii(u'Q'), u'q');
    EXPECT_EQ(ToLowerAscii(u'\u00C4'), u'\u00C4');
    EXPECT_EQ(ToLowerAscii(u'\uFF21'), u'\uFF21');  // FULLWIDTH A stays
}

}  // namespace
