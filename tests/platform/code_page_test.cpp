#include "platform/ansi_code_page.h"
#include "platform/windows_1252.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Windows1252ToUtf16(std::string("J\xF6rg\0\x80", 6)),
              std::u16string(u"J\u00F6rg\0\u20AC", 6));
}

class AnsiCodePage : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(SetAnsiCodePage(kDefaultAnsiCodePage)); }
};

TEST_F(AnsiCodePage, DefaultsToWindows1252)
{
    EXPECT_EQ(GetAnsiCodePage(), "windows-1252");
    EXPECT_EQ(AnsiToUtf16("J\xF6rg \x80\x9D"), u"J\u00F6rg \u20AC\u009D");
}

TEST_F(AnsiCodePage, CanBeChangedToAnotherCharset)
{
    ASSERT_TRUE(SetAnsiCodePage(" KOI8-R "));
    EXPECT_EQ(GetAnsiCodePage(), "koi8-r");
    EXPECT_EQ(AnsiToUtf16("\xF0\xD2\xC9"), u"\u041F\u0440\u0438");
}

TEST_F(AnsiCodePage, RefusesUnknownAndUtf16)
{
    ASSERT_TRUE(SetAnsiCodePage("iso-8859-2"));
    EXPECT_FALSE(SetAnsiCodePage("no-such-charset"));
    EXPECT_FALSE(SetAnsiCodePage("utf-16le"));
    EXPECT_FALSE(SetAnsiCodePage(""));
    EXPECT_EQ(GetAnsiCodePage(), "iso-8859-2");
    EXPECT_EQ(AnsiToUtf16("\xB1"), u"\u0105");
}

} // namespace
