// Date-times keep their wall-clock time and zone; status texts fit the caller's buffer.

#include "lnapi_test_support.h"

namespace {

// One row of the table: the parts passed to SetDate, SetTime and SetUtcOffset, the text GetText
// must give, and the Unix seconds of that instant. nOffset is in seconds east of UTC, so 7200 is
// +02:00 and -18000 is -05:00.
struct CDatetimeCase {
    const char* pszName;
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nHundredths, nOffset;
    const char* pszText;
    int64_t nUnixTime;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const CDatetimeCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

class NotesDatetimeText : public ::testing::TestWithParam<CDatetimeCase> {};

// Each row is checked three ways. Built from its parts, it gives the row's text and Unix time.
// Parsed from that text, it equals the built value. FromUnixTime with the row's hundredths and
// offset gives it back too, so the zone is kept, not folded into UTC. For example, "plus_two" is
// 11:20:30 at +02:00, which is 09:20:30 UTC, or 1421054430.
TEST_P(NotesDatetimeText, KeepsClockTimeAndZone)
{
    const CDatetimeCase& row = GetParam();
    LNDatetime value;
    ASSERT_EQ(value.SetDate(row.nMonth, row.nDay, row.nYear), LNNOERROR);
    ASSERT_EQ(value.SetTime(row.nHour, row.nMinute, row.nSecond, row.nHundredths), LNNOERROR);
    ASSERT_EQ(value.SetUtcOffset(row.nOffset), LNNOERROR);
    EXPECT_EQ(value.GetText(), row.pszText);
    int64_t nSeconds = 0;
    ASSERT_EQ(value.GetUnixTime(&nSeconds), LNNOERROR);
    EXPECT_EQ(nSeconds, row.nUnixTime);
    LNDatetime parsed;
    ASSERT_EQ(parsed.SetText(row.pszText), LNNOERROR);
    EXPECT_EQ(parsed, value);
    EXPECT_EQ(LNDatetime::FromUnixTime(row.nUnixTime, row.nHundredths, row.nOffset), value);
}

// In half_hour, 05:30 at +05:30 is midnight UTC on 2016-02-29, which is 1456704000. Its 25
// hundredths show as ".25" but do not change the seconds. The last row shows that an instant
// before 1970 gives a negative count. The lambda names each case by pszName.
INSTANTIATE_TEST_SUITE_P(
    Rows, NotesDatetimeText,
    ::testing::Values(
        CDatetimeCase{"plus_two", 2015, 1, 12, 11, 20, 30, 0, 7200, "2015-01-12T11:20:30+02:00", 1421054430},
        CDatetimeCase{"minus_five", 2015, 1, 12, 17, 20, 30, 0, -18000, "2015-01-12T17:20:30-05:00", 1421101230},
        CDatetimeCase{"half_hour", 2016, 2, 29, 5, 30, 0, 25, 19800, "2016-02-29T05:30:00.25+05:30", 1456704000},
        CDatetimeCase{"utc_new_year", 2000, 1, 1, 0, 0, 0, 0, 0, "2000-01-01T00:00:00+00:00", 946684800},
        CDatetimeCase{"before_1970", 1969, 12, 31, 23, 59, 59, 0, 0, "1969-12-31T23:59:59+00:00", -1}),
    [](const auto& info) { return std::string(info.param.pszName); });

// Every failed setter, and every failed SetText, must leave the value null. The rejected texts
// have a one-digit month, no seconds, a one-digit zone, trailing text, 30 February, and zone
// minutes of 60.
TEST(NotesDatetime, RejectsImpossibleValuesAndText)
{
    LNDatetime value;
    EXPECT_EQ(value.SetDate(2, 29, 2015), LNERR_INVALID_DATETIME);
    EXPECT_EQ(value.SetDate(13, 1, 2015), LNERR_INVALID_DATETIME);
    EXPECT_EQ(value.SetTime(24, 0, 0, 0), LNERR_INVALID_DATETIME);
    EXPECT_EQ(value.SetUtcOffset(90), LNERR_INVALID_DATETIME);
    EXPECT_TRUE(value.IsNull());
    for (const char* pszText : {"2015-1-12", "2015-01-12T11:20", "2015-01-12T11:20:30+2", "2015-01-12 x",
                                "2015-02-30", "2015-01-12T11:20:30+02:60"}) {
        EXPECT_EQ(value.SetText(pszText), LNERR_INVALID_DATETIME) << pszText;
    }
    EXPECT_TRUE(value.IsNull());
    // A date and time with no zone print without a suffix. They name no instant, so GetUnixTime
    // refuses them.
    int64_t nSeconds = 0;
    ASSERT_EQ(value.SetDate(1, 12, 2015), LNNOERROR);
    ASSERT_EQ(value.SetTime(11, 20, 30, 0), LNNOERROR);
    EXPECT_EQ(value.GetText(), "2015-01-12T11:20:30");
    EXPECT_EQ(value.GetUnixTime(&nSeconds), LNERR_INVALID_DATETIME) << "no zone, no instant";
}

// The return value is the number of bytes written without the terminator. An 8-byte buffer takes 7
// characters plus the NUL, and a size of 0 writes nothing and returns 0. 0x7777 is 30583 in
// decimal, the number the unknown-status text shows.
TEST(NotesStatusText, FitsTheBufferWithoutSplittingCharacters)
{
    char szBuffer[512];
    const LNINT nLength = LNGetErrorMessageText(LNERR_DISK_FULL, szBuffer, sizeof szBuffer, 0);
    EXPECT_EQ(std::string(szBuffer), LNGetErrorMessageText(LNERR_DISK_FULL));
    EXPECT_EQ(nLength, static_cast<LNINT>(std::string(szBuffer).size()));
    char szSmall[8];
    EXPECT_EQ(LNGetErrorMessageText(LNERR_DISK_FULL, szSmall, sizeof szSmall, 0), 7);
    EXPECT_EQ(std::string(szSmall), "The dis");
    EXPECT_EQ(LNGetErrorMessageText(LNERR_DISK_FULL, szSmall, 0, 0), 0);
    EXPECT_EQ(LNGetErrorMessageText(LNSTATUS{0x7777}), "Unknown error (status 30583)");
}

TEST(NotesStringTranslate, ConvertsWideTextToUtf8)
{
    LNString strOut;
    ASSERT_EQ(LNStringTranslate(u"Zo\u00EB \U0001F600", LNCHARSET_UNICODE, &strOut), LNNOERROR);
    EXPECT_EQ(strOut.GetBytes(), "Zo\xC3\xAB \xF0\x9F\x98\x80");
    // A lone high surrogate becomes U+FFFD, which is EF BF BD in UTF-8. The literal is split
    // before "b" so that b is not read as a further hex digit. A charset the call does not support
    // fails and leaves strOut as it was.
    const char16_t szLone[] = {u'a', 0xD800, u'b', 0};
    ASSERT_EQ(LNStringTranslate(szLone, LNCHARSET_UNICODE, &strOut), LNNOERROR);
    EXPECT_EQ(strOut.GetBytes(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(LNStringTranslate(u"x", 5, &strOut), LNERR_UNSUPPORTED_CHARSET);
    EXPECT_EQ(strOut.GetBytes(), "a\xEF\xBF\xBD" "b");
}

} // namespace
