// The XML text of the export read back by libxml2: every character arrives as it was
// written, whatever XML itself may not hold, and a date-time names the exact instant.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "dxl_parsed.h"
#include "notes/dxl/dxl_datetime.h"
#include "notes/dxl/dxl_xml.h"

namespace {

struct TextCase {
    const char* name;
    std::string text;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const TextCase& row, std::ostream* pOut) { *pOut << row.name; }

const TextCase kTexts[] = {
    {"markup_characters", "a & b < c > d ' \" &amp;"},
    {"non_latin_scripts", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\x96\xE7\x95\x8C "
                          "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xF0\x9F\x98\x80"},
    {"control_characters", std::string("nul\0soh\x01" "esc\x1B" "del\x7F" "us\x1F", 20)},
    {"noncharacters_fffe_ffff", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c"},
    {"cdata_end_marker", "x]]>y]]]>z]]>"},
    {"lone_carriage_return_and_line_feed", "a\rb\nc\r\nd"},
    {"leading_blanks_and_tabs", "   \tindented  "},
    {"empty", ""},
};

class CharacterData : public ::testing::TestWithParam<TextCase> {};

TEST_P(CharacterData, ReadsBackExactly)
{
    std::string strXml = "<t>";
    AppendXmlCharacterData(strXml, GetParam().text);
    strXml += "</t>";
    const CXmlDocPtr pDoc = ParseXml(strXml);
    ASSERT_TRUE(pDoc) << strXml;
    EXPECT_EQ(ReadDxlText(xmlDocGetRootElement(pDoc.get())), GetParam().text) << strXml;
}

INSTANTIATE_TEST_SUITE_P(Rows, CharacterData, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

class CDataSection : public ::testing::TestWithParam<TextCase> {};

// CDATA carries only characters XML can hold (the export puts only US-ASCII in it)
TEST_P(CDataSection, ReadsBackExactly)
{
    std::string strXml = "<t>";
    AppendXmlCData(strXml, GetParam().text);
    strXml += "</t>";
    const CXmlDocPtr pDoc = ParseXml(strXml);
    ASSERT_TRUE(pDoc) << strXml;
    // a parser turns a CR LF or a lone CR of the file into LF
    std::string strExpected = GetParam().text;
    for (size_t nAt; (nAt = strExpected.find("\r\n")) != std::string::npos;)
        strExpected.erase(nAt, 1);
    for (char& c : strExpected)
        if (c == '\r')
            c = '\n';
    EXPECT_EQ(ReadDxlText(xmlDocGetRootElement(pDoc.get())), strExpected) << strXml;
}

INSTANTIATE_TEST_SUITE_P(Rows, CDataSection, ::testing::Values(
    TextCase{"markup_characters", "a & b < c > d <![CDATA[ x"},
    TextCase{"end_marker_repeated_and_at_the_end", "x]]>y]]]>z]]>"},
    TextCase{"end_marker_alone", "]]>"},
    TextCase{"brackets_without_the_marker", "]] > ]>]"},
    TextCase{"line_ends", "a\rb\nc\r\nd=\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AttributeCase {
    const char* name;
    std::string value;
    bool safe;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const AttributeCase& row, std::ostream* pOut) { *pOut << row.name; }

class AttributeValue : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeValue, IsRefusedOrReadsBackExactly)
{
    ASSERT_EQ(IsXmlAttributeSafe(GetParam().value), GetParam().safe);
    if (!GetParam().safe)
        return;
    std::string strXml = "<t";
    AppendXmlAttribute(strXml, "name", GetParam().value);
    strXml += "/>";
    const CXmlDocPtr pDoc = ParseXml(strXml);
    ASSERT_TRUE(pDoc) << strXml;
    EXPECT_EQ(GetAttribute(xmlDocGetRootElement(pDoc.get()), "name"), GetParam().value) << strXml;
}

INSTANTIATE_TEST_SUITE_P(Rows, AttributeValue, ::testing::Values(
    AttributeCase{"quotes_and_markup", "it's \"a\" <b> & c", true},
    AttributeCase{"blanks_that_normalisation_would_eat", "a\tb\nc\rd  e", true},
    AttributeCase{"non_latin", "\xE6\x8A\xA5\xE5\x91\x8A.pdf", true},
    AttributeCase{"control_character", "a\x01" "b", false},
    AttributeCase{"nul", std::string("a\0b", 3), false},
    AttributeCase{"noncharacter_ffff", "a\xEF\xBF\xBF", false},
    AttributeCase{"ill_formed_utf8", "a\xC3", false},
    AttributeCase{"encoded_surrogate", "a\xED\xA0\x80", false},
    AttributeCase{"overlong_slash", "a\xC0\xAF", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DatetimeCase {
    const char* name;
    int year, month, day, hour, minute, second, hundredths;
    int offset;  // seconds east of UTC
    const char* text;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const DatetimeCase& row, std::ostream* pOut) { *pOut << row.name; }

class DxlDatetime : public ::testing::TestWithParam<DatetimeCase> {};

TEST_P(DxlDatetime, IsTheBasicFormWithTheOffsetInForce)
{
    const DatetimeCase& c = GetParam();
    LNDatetime value;
    ASSERT_EQ(value.SetDate(c.month, c.day, c.year), LNNOERROR);
    ASSERT_EQ(value.SetTime(c.hour, c.minute, c.second, c.hundredths), LNNOERROR);
    ASSERT_EQ(value.SetUtcOffset(c.offset), LNNOERROR);
    EXPECT_EQ(FormatDxlDatetime(value), c.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, DxlDatetime, ::testing::Values(
    DatetimeCase{"utc", 2015, 1, 12, 9, 20, 30, 0, 0, "20150112T092030,00+00"},
    DatetimeCase{"east", 2015, 1, 12, 11, 20, 30, 0, 7200, "20150112T112030,00+02"},
    DatetimeCase{"west", 2014, 8, 8, 13, 18, 33, 0, -4 * 3600, "20140808T131833,00-04"},
    DatetimeCase{"half_hour_east", 2016, 3, 5, 9, 7, 3, 0, 9 * 3600 + 1800, "20160305T090703,00+0930"},
    DatetimeCase{"half_hour_west", 2016, 12, 31, 23, 5, 9, 0, -(3 * 3600 + 1800), "20161231T230509,00-0330"},
    DatetimeCase{"quarter_hour", 2020, 2, 29, 0, 0, 0, 0, 5 * 3600 + 45 * 60, "20200229T000000,00+0545"},
    DatetimeCase{"hundredths", 1999, 7, 13, 6, 3, 6, 52, 5 * 3600, "19990713T060306,52+05"},
    DatetimeCase{"far_east", 2021, 6, 1, 12, 0, 0, 0, 14 * 3600, "20210601T120000,00+14"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxlDatetime, PartialValuesUseOnlyTheirParts)
{
    LNDatetime dateOnly;
    ASSERT_EQ(dateOnly.SetDate(7, 13, 1999), LNNOERROR);
    EXPECT_EQ(FormatDxlDatetime(dateOnly), "19990713");
    LNDatetime noZone = dateOnly;
    ASSERT_EQ(noZone.SetTime(6, 3, 6, 52), LNNOERROR);
    EXPECT_EQ(FormatDxlDatetime(noZone), "19990713T060306,52");
    EXPECT_EQ(FormatDxlDatetime(LNDatetime()), "");
}

} // namespace
