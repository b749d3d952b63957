/*
 * Tests DecodeCharset, ResolveCharset and NormalizeCharsetLabel. One table gives a label, input
 * bytes and the UTF-16 text they must decode to. A second lists labels that must be refused with
 * empty output, and a third checks that every alias in a row of the browsers' table decodes as the
 * row's superset. The last argument of each instantiation turns row names into test names, so
 * every name must be unique and use only letters, digits and underscores.
 */
#include "platform/charset_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CharsetCase {
    const char* name;
    std::string label;
    std::string in;
    std::u16string out;
};

// gtest uses this to name a failing row instead of printing its raw bytes.
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class DeclaredCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(DeclaredCharset, Decodes)
{
    // out starts non-empty, so the test proves that DecodeCharset replaces the output rather than
    // appending to it.
    std::u16string out = u"stale";
    ASSERT_TRUE(DecodeCharset(GetParam().in, GetParam().label, out));
    EXPECT_EQ(out, GetParam().out);
}

// The rows cover label spellings: case, surrounding whitespace, underscores in place of hyphens,
// and a language suffix after '*'. They also cover aliases decoded as windows-1252, and multibyte
// and stateful charsets. Invalid or truncated sequences become U+FFFD while decoding goes on. For
// UTF-16, a byte-order mark picks the byte order, and no mark means little-endian. Embedded NUL
// units are kept, and an odd trailing byte becomes U+FFFD. Inputs with NULs are built with
// explicit lengths so that no NUL cuts them short.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeclaredCharset,
    ::testing::Values(
        CharsetCase{"latin1_label_is_1252", "ISO-8859-1", "\x80 \xE9", u"\u20AC \u00E9"},
        CharsetCase{"latin1_alias", "latin1", "\x93q\x94", u"\u201Cq\u201D"},
        CharsetCase{"us_ascii_is_1252", "us-ascii", "caf\xE9", u"caf\u00E9"},
        CharsetCase{"label_trimmed_and_case_folded", " Windows-1252\r\n", "\x80", u"\u20AC"},
        CharsetCase{"rfc2231_language_dropped", "utf-8*en", "\xC3\xA4", u"\u00E4"},
        CharsetCase{"utf8_invalid_replaced", "UTF-8", "a\xFF", u"a\uFFFD"},
        CharsetCase{"koi8r", "koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4",
                    u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        CharsetCase{"iso_8859_2", "iso-8859-2", "\xB1\xE6", u"\u0105\u0107"},
        CharsetCase{"underscore_for_hyphen", "koi8_r", "\xF0\xD2", u"\u041F\u0440"},
        CharsetCase{"underscores_throughout", "ISO_8859_2", "\xB1", u"\u0105"},
        CharsetCase{"iso_8859_7", "ISO-8859-7", "\xE1\xE2", u"\u03B1\u03B2"},
        CharsetCase{"windows_1251", "windows-1251", "\xCF\xF0", u"\u041F\u0440"},
        CharsetCase{"shift_jis", "Shift_JIS", "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
        CharsetCase{"iso_2022_jp_stateful", "iso-2022-jp", "\x1B$BF|K\\\x1B(B!",
                    u"\u65E5\u672C!"},
        CharsetCase{"gb2312_as_superset", "gb2312", "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        CharsetCase{"euc_kr", "euc-kr", "\xC7\xD1", u"\uD55C"},
        CharsetCase{"big5", "big5", "\xA4\xA4", u"\u4E2D"},
        CharsetCase{"invalid_byte_replaced_and_decoding_goes_on", "shift_jis", "a\xFF" "b",
                    u"a\uFFFDb"},
        CharsetCase{"truncated_multibyte_at_end", "euc-kr", "a\xC7", u"a\uFFFD"},
        CharsetCase{"utf16_le_mark", "utf-16", std::string("\xFF\xFE" "a\0\xE4\0", 6), u"a\u00E4"},
        CharsetCase{"utf16_be_mark", "UTF-16", std::string("\xFE\xFF\0a\0\xE4", 6), u"a\u00E4"},
        CharsetCase{"utf16_without_mark_is_le", "utf-16", std::string("a\0b\0", 4), u"ab"},
        CharsetCase{"utf16le_whole_content_past_nul", "utf-16le", std::string("a\0\0\0b\0", 6),
                    std::u16string(u"a\0b", 3)},
        CharsetCase{"utf16be", "utf-16be", std::string("\0a\x04\x1F", 4), u"a\u041F"},
        CharsetCase{"utf16_odd_byte", "utf-16le", std::string("a\0b", 3), u"a\uFFFD"},
        CharsetCase{"utf16_pair", "utf-16le", std::string("\x3D\xD8\x00\xDE", 4), u"\U0001F600"},
        CharsetCase{"utf16_unpaired_surrogate", "utf-16le", std::string("\x3D\xD8" "a\0", 4),
                    u"\uFFFDa"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnknownCase {
    const char* name;
    std::string label;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

class UnknownCharset : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownCharset, IsRefused)
{
    // Refusal must also empty the output, so a caller never sees leftover text.
    std::u16string out = u"stale";
    EXPECT_FALSE(DecodeCharset("abc", GetParam().label, out));
    EXPECT_TRUE(out.empty());
    // ResolveCharset must agree with DecodeCharset by reporting Unknown for the same label.
    EXPECT_EQ(ResolveCharset(GetParam().label).Kind, ECharsetKind::Unknown);
}

// Empty and blank labels, a made-up name, an iconv-style "//" suffix, a path-like label and a
// 200-character label must all be refused rather than passed on.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnknownCharset,
    ::testing::Values(UnknownCase{"empty", ""}, UnknownCase{"blank", "  "},
                      UnknownCase{"made_up", "x-no-such-charset"},
                      UnknownCase{"iconv_suffix", "utf-7//TRANSLIT"},
                      UnknownCase{"path", "../../etc/passwd"},
                      UnknownCase{"too_long", std::string(200, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharsetLabel, IsNormalised)
{
    // Normalising trims tabs and spaces, lowercases, and drops everything from '*' on, so "\t
    // UTF-8*EN-us " gives "utf-8".
    EXPECT_EQ(NormalizeCharsetLabel("\t UTF-8*EN-us "), "utf-8");
    EXPECT_EQ(NormalizeCharsetLabel("ISO-8859-15"), "iso-8859-15");
}

TEST(CharsetLabel, ResolvesBrowserAliases)
{
    EXPECT_EQ(ResolveCharset("ISO-8859-1").Kind, ECharsetKind::Windows1252);
    // US-ASCII keeps a kind of its own, yet the us_ascii_is_1252 row shows that it decodes bytes
    // above 0x7F as windows-1252 does.
    EXPECT_EQ(ResolveCharset("US-ASCII").Kind, ECharsetKind::UsAscii);
    EXPECT_EQ(ResolveCharset("utf8").Kind, ECharsetKind::Utf8);
    const CResolvedCharset koi = ResolveCharset("KOI8-R");
    EXPECT_EQ(koi.Kind, ECharsetKind::Iconv);
    // For the Iconv kind, IconvName carries the normalised label.
    EXPECT_EQ(koi.IconvName, "koi8-r");
}


// Every label of one row of the browsers' encoding table decodes as the row's
// superset; each sample holds a character only the superset has, so a label that fell
// through to the narrower charset (or to no charset) shows here.
struct SupersetRow {
    const char* name;
    // These are all the aliases that must resolve to one superset, so one row checks many labels
    // against the same in and out.
    std::vector<std::string> labels;
    std::string in;
    std::u16string out;
};

void PrintTo(const SupersetRow& row, std::ostream* os) { *os << row.name; }

class SupersetLabels : public ::testing::TestWithParam<SupersetRow> {};

TEST_P(SupersetLabels, EveryLabelDecodesAsTheSuperset)
{
    for (const std::string& label : GetParam().labels) {
        // Each label is tried twice, bare and with a space on each side, so trimming is checked
        // for every alias. The streamed spelling names the one that went wrong.
        for (const std::string& spelling : {label, " " + label + " "}) {
            std::u16string out;
            // ASSERT ends this row at the first refused spelling, because comparing output after a
            // refusal would say nothing.
            ASSERT_TRUE(DecodeCharset(GetParam().in, spelling, out)) << spelling;
            EXPECT_EQ(out, GetParam().out) << spelling;
        }
    }
}

// KOREAN repeats korean in capitals to check that aliases are looked up after case folding.
INSTANTIATE_TEST_SUITE_P(
    Rows, SupersetLabels,
    ::testing::Values(
        SupersetRow{"korean_as_cp949",
                    {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
                     "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949", "KOREAN"},
                    "\xC7\xD1\x8C\x63", u"\uD55C\uB620"},
        SupersetRow{"chinese_as_gb18030",
                    {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
                     "iso-ir-58", "x-gbk"},
                    "\xD6\xD0\x81\x30\x87\x37", u"\u4E2D\u00C9"},
        SupersetRow{"big5_as_hkscs", {"big5", "cn-big5", "csbig5", "x-x-big5"}, "\xA4\xA4\x92\x77",
                    u"\u4E2D\u3435"},
        SupersetRow{"latin5_as_1254",
                    {"csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
                     "iso_8859-9:1989", "l5", "latin5"},
                    "\xDD\x80", u"\u0130\u20AC"},
        SupersetRow{"thai_as_874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620"}, "\xA1\x80",
                    u"\u0E01\u20AC"},
        SupersetRow{"shift_jis_as_31j",
                    {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "x-sjis"},
                    "\x93\xFA\x87\x40", u"\u65E5\u2460"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
