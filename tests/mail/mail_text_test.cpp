/*
 * Checks, row by row, how DecodeMailText turns raw mail bytes and a declared charset into UTF-16
 * text, how it reads undeclared bytes under a given ANSI code page, and how UnfoldHeaderText
 * removes header folding. Each suite is a value-parameterised gtest fixture whose rows hold the
 * input and the expected output. A PrintTo overload and a name lambda label each row by its name
 * field. The decode rows are grouped by the precedence their comments state: valid multi-byte
 * UTF-8 first, then a known declared charset, then the undeclared rule.
 */
#include "mail/mail_text.h"

#include "platform/ansi_code_page.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One decode row holds a name for the test, the raw bytes, and the declared charset label, which
// is empty when none is declared. It also holds the UTF-16 text DecodeMailText must return.
struct DecodeCase {
    const char* name;
    // This is a std::string rather than a C string, so rows built with the pointer-and-length
    // constructor keep their embedded NUL bytes.
    std::string bytes;
    std::string charset;
    std::u16string text;
};

// gtest uses this overload when it prints a parameter, so a failing row is shown by its name
// instead of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class MailTextDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MailTextDecoding, GivesText)
{
    // The read options are default-constructed, so the undeclared rows here fix what happens when
    // no code page is given; the next suite passes one explicitly.
    EXPECT_EQ(DecodeMailText(GetParam().bytes, GetParam().charset, CMailReadOptions()), GetParam().text);
}

// The lambda at the end turns each row's name into the test's suffix, so row names must be unique
// and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(
    Rows, MailTextDecoding,
    ::testing::Values(
        DecodeCase{"ascii", "Hello", "", u"Hello"},
        DecodeCase{"utf8_undeclared", "\xC3\xA4\xC3\xB6", "", u"\u00E4\u00F6"},
        DecodeCase{"western_undeclared_is_ansi", "J\xF6rg \x80", "", u"J\u00F6rg \u20AC"},
        DecodeCase{"latin1_declared_reads_as_1252", "J\xF6rg \x80", "iso-8859-1",
                   u"J\u00F6rg \u20AC"},
        // Rule 1: valid multi-byte UTF-8 wins over any label.
        DecodeCase{"mislabelled_utf8", "\xD0\x9F\xD1\x80", "koi8-r", u"\u041F\u0440"},
        DecodeCase{"utf8_declared_as_latin1", "caf\xC3\xA9", "ISO-8859-1", u"caf\u00E9"},
        // Rule 2: a known declared charset.
        DecodeCase{"koi8r", "\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R",
                   u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        DecodeCase{"windows_1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251",
                   u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        DecodeCase{"greek", "\xE1\xE2\xE3", "iso-8859-7", u"\u03B1\u03B2\u03B3"},
        DecodeCase{"central_european", "\xB3\xF3\xBF\xEA\xB1", "iso-8859-2",
                   u"\u0142\u00F3\u017C\u0119\u0105"},
        DecodeCase{"shift_jis", "\x93\xFA\x96\x7B\x8C\xEA", "shift_jis", u"\u65E5\u672C\u8A9E"},
        DecodeCase{"iso_2022_jp", "\x1B$BF|K\\8l\x1B(B", "ISO-2022-JP", u"\u65E5\u672C\u8A9E"},
        DecodeCase{"gb2312", "\xD6\xD0\xCE\xC4", "gb2312", u"\u4E2D\u6587"},
        DecodeCase{"euc_kr", "\xC7\xD1\xB1\xB9\xBE\xEE", "euc-kr", u"\uD55C\uAD6D\uC5B4"},
        DecodeCase{"rfc2231_language_suffix_dropped", "\xB3", "iso-8859-2*pl", u"\u0142"},
        DecodeCase{"invalid_utf8_with_multibyte_in_latin2", "\xC3\xA4\xFF", "iso-8859-2",
                   u"\u0102\u00A4\u02D9"},
        // Rule 3: UTF-8 and US-ASCII labels, unknown labels: the undeclared rule.
        DecodeCase{"us_ascii_with_multibyte_is_utf8", "\xC3\xA4\xFF", "us-ascii",
                   u"\u00E4\uFFFD"},
        DecodeCase{"utf8_declared_without_multibyte_is_ansi", "J\xF6rg", "utf-8",
                   u"J\u00F6rg"},
        DecodeCase{"unknown_charset_is_ansi", "J\xF6rg", "x-unknown", u"J\u00F6rg"},
        DecodeCase{"unknown_charset_with_multibyte", "\xC3\xA4\xFF", "x-unknown",
                   u"\u00E4\uFFFD"},
        // NUL bytes end the text, except in UTF-16.
        DecodeCase{"cut_at_nul", std::string("ab\0\xC3\xA4", 5), "", u"ab"},
        DecodeCase{"cut_at_nul_declared", std::string("\xB3\0\xB3", 3), "iso-8859-2", u"\u0142"},
        DecodeCase{"utf16le_whole_content", std::string("H\0i\0\x1F\x04", 6), "UTF-16LE",
                   u"Hi\u041F"},
        DecodeCase{"utf16_with_mark", std::string("\xFE\xFF\0H\0i", 6), "utf-16", u"Hi"},
        DecodeCase{"empty", "", "koi8-r", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// Undeclared bytes under the user's ANSI code page. A multi-byte code page takes text
// it reads cleanly even where byte pairs happen to look like UTF-8; valid UTF-8 stays
// UTF-8, and a single-byte code page keeps the UTF-8 reading of such pairs.
struct AnsiCase {
    const char* name;
    // This is a code-page label that CAnsiCodePage::FromLabel has to accept, or the row stops at
    // its assertion.
    const char* codePage;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class MailTextUnderAnsiCodePage : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(MailTextUnderAnsiCodePage, GivesText)
{
    const std::optional<CAnsiCodePage> codePage = CAnsiCodePage::FromLabel(GetParam().codePage);
    // This is ASSERT rather than EXPECT because dereferencing an empty optional on the next line
    // would be undefined behaviour.
    ASSERT_TRUE(codePage);
    // The charset is empty, so every row takes the undeclared path, and the given code page
    // decides the reading.
    EXPECT_EQ(DecodeMailText(GetParam().bytes, {}, CMailReadOptions{*codePage}), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MailTextUnderAnsiCodePage,
    ::testing::Values(
        AnsiCase{"korean_with_utf8_looking_pair", "cp949", "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
        AnsiCase{"korean_without_such_pair", "cp949", "\xB8\xDE\xC0\xCF", u"\uBA54\uC77C"},
        AnsiCase{"valid_utf8_stays_utf8", "cp949", "\xC3\xA4\xC3\xB6", u"\u00E4\u00F6"},
        AnsiCase{"broken_utf8_not_korean", "cp949", "\xC3\xA4\xFF", u"\u00E4\uFFFD"},
        AnsiCase{"chinese", "cp936", "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        AnsiCase{"japanese_with_utf8_looking_pair", "windows-31j", "\x93\xFA\xC9\xB0", u"\u65E5\uFF89\uFF70"},
        AnsiCase{"traditional_chinese", "cp950", "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
        AnsiCase{"cyrillic", "windows-1251", "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
        AnsiCase{"single_byte_page_keeps_utf8_reading", "windows-1251", "\xC4\xAB\xFF", u"\u012B\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

// One unfolding row holds raw header text in and the raw text expected out.
struct UnfoldCase {
    const char* name;
    std::string in;
    std::string out;
};

void PrintTo(const UnfoldCase& c, std::ostream* os) { *os << c.name; }

class HeaderUnfolding : public ::testing::TestWithParam<UnfoldCase> {};

TEST_P(HeaderUnfolding, RemovesFoldingLineBreaks)
{
    // Per the rows, only a CRLF directly followed by a space or tab is dropped, and the white
    // space stays: a, CRLF, two spaces, b becomes a, two spaces, b. A bare LF, a CRLF before a
    // non-blank character and a CRLF at the end are all left alone.
    EXPECT_EQ(UnfoldHeaderText(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderUnfolding,
    ::testing::Values(UnfoldCase{"space_continuation", "a\r\n  b", "a  b"},
                      UnfoldCase{"tab_continuation", "a\r\n\tb", "a\tb"},
                      UnfoldCase{"several_folds", "a,\r\n b,\r\n c", "a, b, c"},
                      UnfoldCase{"line_break_without_white_space_kept", "a\r\nb", "a\r\nb"},
                      UnfoldCase{"bare_lf_kept", "a\n b", "a\n b"},
                      UnfoldCase{"crlf_at_end_kept", "a\r\n", "a\r\n"},
                      UnfoldCase{"nothing_to_unfold", "plain", "plain"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
