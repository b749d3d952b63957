/*
 * Checks the conversions between UTF-8 and UTF-16 and the ScanUtf8 summary against the same rows.
 * The decoded length of each row must equal the Utf16Units count the scan reports. Each invalid
 * byte in these rows becomes one U+FFFD replacement unit, and a valid byte that follows a broken
 * sequence is not swallowed by it. The other tests check encoding back to UTF-8, replacing
 * unpaired surrogates, and an exact round trip of valid input.
 */
#include "platform/utf_convert.h"

#include <gtest/gtest.h>

namespace {

// One row: input bytes, expected UTF-16, whether the input is valid, and whether a multi-byte
// sequence was decoded.
struct Utf8Case {
    const char* name;
    std::string in;
    std::u16string out;
    bool valid;
    bool multiByte;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, GivesUnitsAndScan)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
    const CUtf8Scan scan = ScanUtf8(c.in);
    EXPECT_EQ(scan.Valid, c.valid);
    EXPECT_EQ(scan.HasMultiByte, c.multiByte);
    // A four-byte sequence counts as 2 units, a surrogate pair, so Utf16Units can exceed the
    // number of characters.
    EXPECT_EQ(scan.Utf16Units, static_cast<int64_t>(c.out.size()));
}

// HasMultiByte is set only when a valid multi-byte sequence decodes: the truncated rows report
// false, while the mixed row reports true. The 3-byte surrogate encoding and the 4-byte value
// above the maximum give 3 and 4 replacements, one per byte.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Decoding,
    ::testing::Values(
        Utf8Case{"ascii", "Hello", u"Hello", true, false},
        Utf8Case{"empty", "", u"", true, false},
        Utf8Case{"nul_kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true, false},
        Utf8Case{"two_byte", "J\xC3\xB6rg", u"J\u00F6rg", true, true},
        Utf8Case{"three_byte", "\xE2\x82\xAC", u"\u20AC", true, true},
        Utf8Case{"four_byte_is_pair", "\xF0\x9F\x98\x80", u"\U0001F600", true, true},
        Utf8Case{"latin1_byte", "J\xF6rg", u"J\uFFFDrg", false, false},
        Utf8Case{"truncated_three_byte", "\xE2\x82" "A", u"\uFFFD\uFFFDA", false, false},
        Utf8Case{"truncated_at_end", "a\xE2\x82", u"a\uFFFD\uFFFD", false, false},
        Utf8Case{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD", false, false},
        Utf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false, false},
        Utf8Case{"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false, false},
        Utf8Case{"lone_continuation", "\x80x", u"\uFFFDx", false, false},
        Utf8Case{"mixed_valid_and_invalid", "\xC3\xA4\xFF", u"\u00E4\uFFFD", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, EncodesPairsAndBmp)
{
    EXPECT_EQ(Utf16ToUtf8(u"J\u00F6rg \u20AC \U0001F600"), "J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST(Utf16ToUtf8, ReplacesUnpairedSurrogates)
{
    // A lone high and a lone low surrogate, separated by a letter so they cannot pair up with each
    // other.
    const std::u16string text{char16_t(0xD800), u'a', char16_t(0xDC00)};
    EXPECT_EQ(Utf16ToUtf8(text), "\xEF\xBF\xBD" "a" "\xEF\xBF\xBD");
}

TEST(Utf16ToUtf8, RoundTripsEveryByteOfValidUtf8)
{
    // The trailing NUL is appended separately so it is part of the string and must survive the
    // round trip.
    const std::string text = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80" + std::string(1, '\0');
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

} // namespace
