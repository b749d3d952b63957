/*
 * Tests the windows-1252 table and converter, the mapping from locale names to ANSI code pages,
 * and the mapping from code-page numbers to charset labels. It also tests CAnsiCodePage, which
 * picks its code page from LC_ALL, LC_CTYPE, LANG and an override variable. Tests that read the
 * environment set these variables with CScopedEnv for their own scope, so results do not depend on
 * the machine's locale. The rows show that the override is used only when it names a mapped
 * code-page number or a known label other than UTF-16. Otherwise the locale decides.
 */
#include "platform/ansi_code_page.h"
#include "platform/windows_1252.h"

#include "platform/charset_decoder.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct ByteCase {
    const char* name;
    unsigned char byte;
    char16_t unit;
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class Windows1252Table : public ::testing::TestWithParam<ByteCase> {};

TEST_P(Windows1252Table, MapsByte)
{
    EXPECT_EQ(Windows1252ToUtf16Unit(GetParam().byte), GetParam().unit);
}

// The rows expect the ASCII bytes and 0xA0 to 0xFF to map to the same value, as with nul, ascii_a,
// nbsp and y_umlaut. The five undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the unit of
// the same value instead of being dropped or replaced.
INSTANTIATE_TEST_SUITE_P(
    Rows, Windows1252Table,
    ::testing::Values(ByteCase{"nul", 0x00, 0x0000}, ByteCase{"ascii_a", 0x41, 0x0041},
                      ByteCase{"delete", 0x7F, 0x007F}, ByteCase{"euro", 0x80, 0x20AC},
                      ByteCase{"undefined_81", 0x81, 0x0081},
                      ByteCase{"low_quote", 0x82, 0x201A},
                      ByteCase{"undefined_8d", 0x8D, 0x008D},
                      ByteCase{"z_caron", 0x8E, 0x017D},
                      ByteCase{"undefined_8f", 0x8F, 0x008F},
                      ByteCase{"undefined_90", 0x90, 0x0090},
                      ByteCase{"left_quote", 0x91, 0x2018},
                      ByteCase{"trade_mark", 0x99, 0x2122},
                      ByteCase{"undefined_9d", 0x9D, 0x009D},
                      ByteCase{"y_diaeresis", 0x9F, 0x0178},
                      ByteCase{"nbsp", 0xA0, 0x00A0}, ByteCase{"o_umlaut", 0xF6, 0x00F6},
                      ByteCase{"y_umlaut", 0xFF, 0x00FF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252, ConvertsEveryByteIncludingNul)
{
    // Both strings are built with an explicit length of 6, so the embedded NUL is part of the data
    // and must neither end nor vanish from the conversion.
    EXPECT_EQ(Windows1252ToUtf16(std::string("J\xF6rg\0\x80", 6)),
              std::u16string(u"J\u00F6rg\0\u20AC", 6));
}

TEST(AnsiCodePage, DefaultsToWindows1252)
{
    // A default-constructed value is windows-1252 whatever the environment says, and the undefined
    // byte 0x9D comes out as U+009D.
    const CAnsiCodePage byDefault;
    EXPECT_EQ(byDefault.GetLabel(), "windows-1252");
    EXPECT_EQ(byDefault.ToUtf16("J\xF6rg \x80\x9D"), u"J\u00F6rg \u20AC\u009D");

    // Under the C locale with the override variable given nullptr, FromEnvironment also lands on
    // windows-1252.
    const CScopedEnv all("LC_ALL", "C");
    const CScopedEnv over(kAnsiCodePageVariable, nullptr);
    EXPECT_EQ(CAnsiCodePage::FromEnvironment().GetLabel(), "windows-1252");
}

struct LocaleCase {
    const char* locale;
    int nCodePage;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class LocaleCodePage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleCodePage, FollowsTheLanguage)
{
    EXPECT_EQ(GetLocaleAnsiCodePage(GetParam().locale), GetParam().nCodePage);
}

// The rows show that the language part decides and is matched without regard to case, as in KO_kr.
// A codeset or @modifier does not change the result, as in ru_RU.KOI8-R and de_DE@euro. Chinese
// splits by region: CN and SG give 936, TW and HK give 950, and bare zh falls to 1252. A
// three-letter language is not matched by its first two letters, so kok_IN gives 1252 while ko
// gives 949. C, POSIX, the empty string and unknown languages give 1252.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocaleCodePage,
    ::testing::Values(LocaleCase{"ja_JP.UTF-8", 932}, LocaleCase{"ko_KR.UTF-8", 949}, LocaleCase{"ko", 949},
                      LocaleCase{"zh_CN.UTF-8", 936}, LocaleCase{"zh_SG", 936}, LocaleCase{"zh_TW.Big5", 950},
                      LocaleCase{"zh_HK.UTF-8", 950}, LocaleCase{"zh", 1252}, LocaleCase{"ru_RU.KOI8-R", 1251},
                      LocaleCase{"uk_UA.UTF-8", 1251}, LocaleCase{"be_BY", 1251}, LocaleCase{"bg_BG", 1251},
                      LocaleCase{"mk_MK", 1251}, LocaleCase{"sr_RS@latin", 1251}, LocaleCase{"pl_PL", 1250},
                      LocaleCase{"cs_CZ", 1250}, LocaleCase{"sk_SK", 1250}, LocaleCase{"hu_HU", 1250},
                      LocaleCase{"hr_HR", 1250}, LocaleCase{"sl_SI", 1250}, LocaleCase{"ro_RO", 1250},
                      LocaleCase{"sq_AL", 1250}, LocaleCase{"el_GR.UTF-8", 1253}, LocaleCase{"tr_TR", 1254},
                      LocaleCase{"az_AZ", 1254}, LocaleCase{"he_IL", 1255}, LocaleCase{"ar_EG", 1256},
                      LocaleCase{"fa_IR", 1256}, LocaleCase{"ur_PK", 1256}, LocaleCase{"et_EE", 1257},
                      LocaleCase{"lv_LV", 1257}, LocaleCase{"lt_LT", 1257}, LocaleCase{"vi_VN", 1258},
                      LocaleCase{"th_TH.UTF-8", 874}, LocaleCase{"de_DE@euro", 1252}, LocaleCase{"KO_kr", 949},
                      LocaleCase{"en_US.UTF-8", 1252}, LocaleCase{"C.UTF-8", 1252}, LocaleCase{"POSIX", 1252},
                      LocaleCase{"", 1252}, LocaleCase{"kok_IN", 1252}),
    [](const auto& info) {
        // Characters other than letters and digits become '_', and the "l_" prefix gives the empty
        // locale a name as well. So "sr_RS@latin" becomes l_sr_RS_latin and "" becomes l_.
        std::string name = info.param.locale;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return "l_" + name;
    });

TEST(CodePageLabel, EveryCodePageOfTheMapDecodes)
{
    // These are the code pages the locale rows produce, and each one's label must resolve to a
    // known charset.
    for (const int nCodePage : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        const std::string strLabel = GetCodePageLabel(nCodePage);
        EXPECT_NE(ResolveCharset(strLabel).Kind, ECharsetKind::Unknown) << nCodePage;
    }
    // Code pages without a label give an empty string. The unknown_number_ignored row shows that
    // an override of 437 is then passed over.
    EXPECT_EQ(GetCodePageLabel(437), "");
    EXPECT_EQ(GetCodePageLabel(65001), "");
}

// In each row, nullptr and "" are distinct cases. The then_lc_ctype row passes "" for LC_ALL and
// expects it to be skipped.
struct EnvironmentCase {
    const char* name;
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* override;
    const char* label;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

class EnvironmentCodePage : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentCodePage, LocaleOrOverride)
{
    // All four variables are set for every row, so a value left over from the machine or another
    // row cannot leak in. The CScopedEnv objects are destroyed in reverse order at the end of the
    // test.
    const CScopedEnv all("LC_ALL", GetParam().lcAll);
    const CScopedEnv ctype("LC_CTYPE", GetParam().lcCtype);
    const CScopedEnv lang("LANG", GetParam().lang);
    const CScopedEnv over(kAnsiCodePageVariable, GetParam().override);
    EXPECT_EQ(GetEnvironmentAnsiCodePage(), GetParam().label);
}

// The precedence is LC_ALL, then LC_CTYPE, then LANG, with the override above all three. An
// override may be a number or a label with stray spaces and capitals. Code page 949 is labelled
// cp949 and 932 is labelled windows-31j.
INSTANTIATE_TEST_SUITE_P(
    Rows, EnvironmentCodePage,
    ::testing::Values(
        EnvironmentCase{"lc_all_first", "ru_RU.UTF-8", "ko_KR.UTF-8", "ja_JP", nullptr, "windows-1251"},
        EnvironmentCase{"then_lc_ctype", "", "ko_KR.UTF-8", "ja_JP", nullptr, "cp949"},
        EnvironmentCase{"then_lang", nullptr, nullptr, "ja_JP.UTF-8", nullptr, "windows-31j"},
        EnvironmentCase{"nothing_set", nullptr, nullptr, nullptr, nullptr, "windows-1252"},
        EnvironmentCase{"override_by_number", "ko_KR", nullptr, nullptr, "1251", "windows-1251"},
        EnvironmentCase{"override_by_label", "ko_KR", nullptr, nullptr, " KOI8-R ", "koi8-r"},
        EnvironmentCase{"empty_override_ignored", "ko_KR", nullptr, nullptr, "", "cp949"},
        EnvironmentCase{"unknown_number_ignored", "ko_KR", nullptr, nullptr, "437", "cp949"},
        EnvironmentCase{"unknown_label_ignored", "ko_KR", nullptr, nullptr, "no-such-charset", "cp949"},
        EnvironmentCase{"utf16_override_ignored", "el_GR", nullptr, nullptr, "utf-16le", "windows-1253"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiCodePage, TakenFromTheLocaleOfTheUser)
{
    const CScopedEnv all("LC_ALL", "ko_KR.UTF-8");
    const CScopedEnv over(kAnsiCodePageVariable, nullptr);
    const CAnsiCodePage korean = CAnsiCodePage::FromEnvironment();
    EXPECT_EQ(korean.GetLabel(), "cp949");
    // IsMultiByte is true here, and the next rows check a two-byte sequence. The length of 3 in
    // the last row keeps the NUL, showing that bytes below 0x80 pass unchanged.
    EXPECT_TRUE(korean.IsMultiByte());
    EXPECT_EQ(korean.ToUtf16("\xC7\xD1\xB1\xDB"), u"\uD55C\uAE00");
    EXPECT_EQ(korean.ToUtf16(std::string("a\0\x7F", 3)), std::u16string(u"a\0\x7F", 3));
}

TEST(AnsiCodePage, AsciiBytesOfACodePageThatIsNoAsciiSuperset)
{
    // EBCDIC: 0xC1 is "A", and the ASCII letter bytes are something else entirely
    const std::optional<CAnsiCodePage> ebcdic = CAnsiCodePage::FromLabel("ibm037");
    // FromLabel returns std::optional, and ASSERT stops the test before the dereferences below if
    // ibm037 is not available.
    ASSERT_TRUE(ebcdic);
    EXPECT_EQ(ebcdic->ToUtf16("\xC1"), u"A");
    // ToUtf16 sends even ASCII bytes through the code page, so the byte for 'A' does not simply
    // stay 'A'.
    EXPECT_NE(ebcdic->ToUtf16("A"), u"A");
}

TEST(AnsiCodePage, NamedByAnotherCharset)
{
    // The label is trimmed and lowercased, as GetLabel shows, and KOI8-R is reported as
    // single-byte.
    const std::optional<CAnsiCodePage> cyrillic = CAnsiCodePage::FromLabel(" KOI8-R ");
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->GetLabel(), "koi8-r");
    EXPECT_FALSE(cyrillic->IsMultiByte());
    EXPECT_EQ(cyrillic->ToUtf16("\xF0\xD2\xC9"), u"\u041F\u0440\u0438");
    const std::optional<CAnsiCodePage> latin2 = CAnsiCodePage::FromLabel("iso-8859-2");
    ASSERT_TRUE(latin2);
    EXPECT_EQ(latin2->ToUtf16("\xB1"), u"\u0105");
}

TEST(AnsiCodePage, RefusesUnknownAndUtf16)
{
    EXPECT_FALSE(CAnsiCodePage::FromLabel("no-such-charset"));
    // A UTF-16 label is refused here even though DecodeCharset accepts utf-16le.
    EXPECT_FALSE(CAnsiCodePage::FromLabel("utf-16le"));
    EXPECT_FALSE(CAnsiCodePage::FromLabel(""));
}

// Two code pages live side by side: one reader's choice does not change another's.
TEST(AnsiCodePage, EachValueKeepsItsOwnCodePage)
{
    const std::optional<CAnsiCodePage> korean = CAnsiCodePage::FromLabel("cp949");
    const std::optional<CAnsiCodePage> cyrillic = CAnsiCodePage::FromLabel("windows-1251");
    ASSERT_TRUE(korean && cyrillic);
    // The same two bytes give three different results under cp949, windows-1251 and the default
    // windows-1252. So each value converts with its own code page and shares none with the others.
    EXPECT_EQ(korean->ToUtf16("\xC7\xD1"), u"\uD55C");
    EXPECT_EQ(cyrillic->ToUtf16("\xC7\xD1"), u"\u0417\u0421");
    EXPECT_EQ(CAnsiCodePage().ToUtf16("\xC7\xD1"), u"\u00C7\u00D1");
}

} // namespace
