// Runs with TZ at two hours east of UTC (see CMakeLists.txt): parsing must not
// depend on the workstation's zone.
#include "mail/mail_date.h"

#include "calendar_instant.h"

#include <ctime>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A date that must parse. The fields are the instant the text stands for, which for the
// leap-second row is the next minute. offsetMinutes is the zone's offset east of UTC, so +0100 is
// 60 and -0500 is -300.
struct ParsedDateCase
{
    const char* name;
    std::u16string text;
    int year, month, day, hour, minute, second;
    int offsetMinutes;
    bool zoneKnown;
};

// Names a row by its name in gtest output instead of printing the UTF-16 text.
void PrintTo(const ParsedDateCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class ParseMailDateAccepts : public ::testing::TestWithParam<ParsedDateCase> {};

TEST_P(ParseMailDateAccepts, GivesInstantAndZone)
{
    const ParsedDateCase& c = GetParam();
    // ASSERT stops the row here, so the checks below never read an empty optional.
    const std::optional<CMailDate> date = ParseMailDate(c.text);
    ASSERT_TRUE(date.has_value());
    // The expected instant comes from InstantOf on the row's own fields and offset rather than
    // from the process zone, so no row spells out epoch seconds.
    EXPECT_EQ(date->UtcSeconds, InstantOf(c.year, c.month, c.day, c.hour, c.minute, c.second, c.offsetMinutes));
    // An unknown zone must report offset 0. Every row with zoneKnown false also carries offset 0,
    // so its instant is the written time read as UTC.
    EXPECT_EQ(date->ZoneOffsetMinutes, c.zoneKnown ? c.offsetMinutes : 0);
    EXPECT_EQ(date->ZoneKnown, c.zoneKnown);
}

// +0000 is a known UTC zone but -0000 is not. UT, GMT, UTC, Z and the US names are known, while
// military letters and other names parse with an unknown zone. A name may follow a numeric zone,
// and GMT may carry one. Two-digit years 00 to 49 fall in the 2000s and 50 to 99 in the 1900s; a
// three-digit year adds 1900, so 115 is 2015. A wrong weekday is ignored, and 23:59:60 rolls into
// the next day.
INSTANTIATE_TEST_SUITE_P(Rows, ParseMailDateAccepts, ::testing::Values(
    ParsedDateCase{"rfc5322_positive_zone", u"Mon, 12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"negative_zone", u"Mon, 12 Jan 2015 10:20:30 -0500", 2015, 1, 12, 10, 20, 30, -300, true},
    ParsedDateCase{"half_hour_zone", u"Mon, 12 Jan 2015 10:20:30 +0530", 2015, 1, 12, 10, 20, 30, 330, true},
    ParsedDateCase{"negative_half_hour_zone", u"Mon, 12 Jan 2015 10:20:30 -0930", 2015, 1, 12, 10, 20, 30, -570, true},
    ParsedDateCase{"zone_moves_to_previous_day", u"Mon, 12 Jan 2015 00:30:00 +0100", 2015, 1, 12, 0, 30, 0, 60, true},
    ParsedDateCase{"zone_moves_to_next_year", u"Thu, 31 Dec 2015 22:00:00 -0300", 2015, 12, 31, 22, 0, 0, -180, true},
    ParsedDateCase{"plus_zero_is_known_utc", u"Mon, 12 Jan 2015 10:20:30 +0000", 2015, 1, 12, 10, 20, 30, 0, true},
    ParsedDateCase{"minus_zero_is_unknown", u"Mon, 12 Jan 2015 10:20:30 -0000", 2015, 1, 12, 10, 20, 30, 0, false},
    ParsedDateCase{"no_weekday", u"12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"weekday_without_comma", u"Mon 12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"wrong_weekday_ignored", u"Fri, 12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"no_seconds", u"Mon, 12 Jan 2015 10:20 +0100", 2015, 1, 12, 10, 20, 0, 60, true},
    ParsedDateCase{"one_digit_day_and_hour", u"Mon, 5 Jan 2015 9:05:03 +0100", 2015, 1, 5, 9, 5, 3, 60, true},
    ParsedDateCase{"ut", u"Mon, 12 Jan 2015 10:20:30 UT", 2015, 1, 12, 10, 20, 30, 0, true},
    ParsedDateCase{"gmt", u"Mon, 12 Jan 2015 10:20:30 GMT", 2015, 1, 12, 10, 20, 30, 0, true},
    ParsedDateCase{"utc", u"Mon, 12 Jan 2015 10:20:30 UTC", 2015, 1, 12, 10, 20, 30, 0, true},
    ParsedDateCase{"z", u"Mon, 12 Jan 2015 10:20:30 Z", 2015, 1, 12, 10, 20, 30, 0, true},
    ParsedDateCase{"est", u"Mon, 12 Jan 2015 10:20:30 EST", 2015, 1, 12, 10, 20, 30, -300, true},
    ParsedDateCase{"edt", u"Mon, 12 Jan 2015 10:20:30 EDT", 2015, 1, 12, 10, 20, 30, -240, true},
    ParsedDateCase{"cst", u"Mon, 12 Jan 2015 10:20:30 CST", 2015, 1, 12, 10, 20, 30, -360, true},
    ParsedDateCase{"cdt", u"Mon, 12 Jan 2015 10:20:30 CDT", 2015, 1, 12, 10, 20, 30, -300, true},
    ParsedDateCase{"mst", u"Mon, 12 Jan 2015 10:20:30 MST", 2015, 1, 12, 10, 20, 30, -420, true},
    ParsedDateCase{"mdt", u"Mon, 12 Jan 2015 10:20:30 MDT", 2015, 1, 12, 10, 20, 30, -360, true},
    ParsedDateCase{"pst", u"Mon, 12 Jan 2015 10:20:30 PST", 2015, 1, 12, 10, 20, 30, -480, true},
    ParsedDateCase{"pdt_lower_case", u"Mon, 12 Jan 2015 10:20:30 pdt", 2015, 1, 12, 10, 20, 30, -420, true},
    ParsedDateCase{"military_letter_is_unknown", u"Mon, 12 Jan 2015 10:20:30 A", 2015, 1, 12, 10, 20, 30, 0, false},
    ParsedDateCase{"military_letter_y_is_unknown", u"Mon, 12 Jan 2015 10:20:30 y", 2015, 1, 12, 10, 20, 30, 0, false},
    ParsedDateCase{"unknown_zone_name", u"Mon, 12 Jan 2015 10:20:30 CET", 2015, 1, 12, 10, 20, 30, 0, false},
    ParsedDateCase{"no_zone", u"Mon, 12 Jan 2015 10:20:30", 2015, 1, 12, 10, 20, 30, 0, false},
    ParsedDateCase{"zone_name_after_offset", u"Tue, 3 Jun 2008 11:05:30 -0700 PDT", 2008, 6, 3, 11, 5, 30, -420, true},
    ParsedDateCase{"gmt_with_offset", u"Mon, 12 Jan 2015 10:20:30 GMT+0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"two_digit_year_49", u"Mon, 12 Jan 49 10:20:30 +0100", 2049, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"two_digit_year_50", u"Thu, 12 Jan 50 10:20:30 +0100", 1950, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"two_digit_year_00", u"Wed, 12 Jan 00 10:20:30 +0100", 2000, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"three_digit_year", u"Mon, 12 Jan 115 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"month_and_day_any_case", u"mON, 12 JAN 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"full_month_name", u"12 January 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"comments_everywhere",
                   u"(sent) Mon (day), 12 (d) Jan (m) 2015 (y) 10:20:30 (t) +0100 (CET)", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"nested_comment_with_escape", u"Mon, 12 Jan 2015 10:20:30 +0100 (a (b) \\) c)", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"non_ascii_in_comment", u"Mon, 12 Jan 2015 10:20:30 +0100 (Mitteleurop\u00e4ische Zeit)", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"unclosed_comment_at_end", u"Mon, 12 Jan 2015 10:20:30 +0100 (CET", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"folded_and_extra_white_space", u"  Mon,\r\n 12   Jan\t2015\r\n\t10:20:30   +0100  ", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"obsolete_blanks_around_colons", u"Mon, 12 Jan 2015 10 : 20 : 30 +0100", 2015, 1, 12, 10, 20, 30, 60, true},
    ParsedDateCase{"leap_day", u"Mon, 29 Feb 2016 10:20:30 +0100", 2016, 2, 29, 10, 20, 30, 60, true},
    ParsedDateCase{"leap_day_of_2000", u"Tue, 29 Feb 2000 10:20:30 +0100", 2000, 2, 29, 10, 20, 30, 60, true},
    ParsedDateCase{"leap_second_runs_into_next_minute", u"Sat, 31 Dec 2016 23:59:60 +0000", 2017, 1, 1, 0, 0, 0, 0, true},
    ParsedDateCase{"before_1970", u"Sun, 20 Jul 1969 20:17:40 +0000", 1969, 7, 20, 20, 17, 40, 0, true},
    ParsedDateCase{"year_3000", u"Wed, 31 Dec 3000 23:59:59 +0000", 3000, 12, 31, 23, 59, 59, 0, true},
    ParsedDateCase{"year_9999", u"Fri, 31 Dec 9999 23:59:59 +0000", 9999, 12, 31, 23, 59, 59, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A text that must give no value at all, rather than a date with an unknown zone.
struct RejectedDateCase
{
    const char* name;
    std::u16string text;
};

void PrintTo(const RejectedDateCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class ParseMailDateRejects : public ::testing::TestWithParam<RejectedDateCase> {};

TEST_P(ParseMailDateRejects, GivesNoValue)
{
    EXPECT_FALSE(ParseMailDate(GetParam().text).has_value());
}

// Impossible calendar dates are rejected, including 29 Feb 1900, since a century year is a leap
// year only when divisible by 400, as 2000 is above. So are hour 24 and second 61, though second
// 60 passes, and years outside 1900 to 9999 or of one or five digits. A zone must be a sign joined
// to four digits with minutes under 60. More than one word or any number after the zone fails, as
// do NUL, non-ASCII letters, fractional seconds, oversized numbers and too many tokens.
INSTANTIATE_TEST_SUITE_P(Rows, ParseMailDateRejects, ::testing::Values(
    RejectedDateCase{"empty", u""},
    RejectedDateCase{"only_blanks_and_comment", u"  (nothing)  "},
    RejectedDateCase{"garbage", u"next Tuesday, probably"},
    RejectedDateCase{"feb_31", u"Tue, 31 Feb 2015 10:20:30 +0100"},
    RejectedDateCase{"feb_29_outside_leap_year", u"Sun, 29 Feb 2015 10:20:30 +0100"},
    RejectedDateCase{"feb_29_of_1900", u"29 Feb 1900 10:20:30 +0100"},
    RejectedDateCase{"apr_31", u"31 Apr 2015 10:20:30 +0100"},
    RejectedDateCase{"day_zero", u"0 Jan 2015 10:20:30 +0100"},
    RejectedDateCase{"hour_25", u"Mon, 12 Jan 2015 25:20:30 +0100"},
    RejectedDateCase{"hour_24", u"Mon, 12 Jan 2015 24:00:00 +0100"},
    RejectedDateCase{"minute_60", u"Mon, 12 Jan 2015 10:60:30 +0100"},
    RejectedDateCase{"second_61", u"Mon, 12 Jan 2015 10:20:61 +0100"},
    RejectedDateCase{"three_digit_hour", u"Mon, 12 Jan 2015 010:20:30 +0100"},
    RejectedDateCase{"unknown_month", u"Mon, 12 Jam 2015 10:20:30 +0100"},
    RejectedDateCase{"unknown_weekday", u"Xyz, 12 Jan 2015 10:20:30 +0100"},
    RejectedDateCase{"month_first", u"Jan 12 2015 10:20:30 +0100"},
    RejectedDateCase{"year_before_1900", u"12 Jan 1899 10:20:30 +0100"},
    RejectedDateCase{"five_digit_year", u"12 Jan 20150 10:20:30 +0100"},
    RejectedDateCase{"one_digit_year", u"12 Jan 5 10:20:30 +0100"},
    RejectedDateCase{"no_time", u"Mon, 12 Jan 2015"},
    RejectedDateCase{"no_minutes", u"Mon, 12 Jan 2015 10: +0100"},
    RejectedDateCase{"zone_of_two_digits", u"Mon, 12 Jan 2015 10:20:30 +01"},
    RejectedDateCase{"zone_with_colon", u"Mon, 12 Jan 2015 10:20:30 +01:00"},
    RejectedDateCase{"zone_minutes_60", u"Mon, 12 Jan 2015 10:20:30 +0160"},
    RejectedDateCase{"bare_sign", u"Mon, 12 Jan 2015 10:20:30 +"},
    RejectedDateCase{"sign_apart_from_digits", u"Mon, 12 Jan 2015 10:20:30 + 0100"},
    RejectedDateCase{"two_words_after_zone", u"Mon, 12 Jan 2015 10:20:30 +0100 CET CEST"},
    RejectedDateCase{"number_after_zone", u"Mon, 12 Jan 2015 10:20:30 +0100 12"},
    RejectedDateCase{"two_numeric_zones", u"Mon, 12 Jan 2015 10:20:30 +0100 +0200"},
    RejectedDateCase{"non_ascii_letter", u"Mon, 12 J\u00e4n 2015 10:20:30 +0100"},
    RejectedDateCase{"nul_inside", std::u16string(u"Mon, 12 Jan 2015 10:20\0:30 +0100", 32)},
    RejectedDateCase{"huge_number", u"Mon, 99999999999999999999 Jan 2015 10:20:30 +0100"},
    RejectedDateCase{"too_many_tokens", u"Mon, 12 Jan 2015 10:20:30 +0100 a b c d e f g h i j k l m n o p"},
    RejectedDateCase{"fractional_seconds", u"Mon, 12 Jan 2015 10:20:30.5 +0100"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseMailDate, FirstAndLastYearsAreTheLocalTimeBounds)
{
    // 1 Jan 1900 00:00:00 and 31 Dec 9999 23:59:59 at +0000 are the first and last accepted
    // seconds, and they must equal kEarliestLocalInstant and kLatestLocalInstant, so the parser's
    // year limits and those constants stay in step.
    const std::optional<CMailDate> earliest = ParseMailDate(u"1 Jan 1900 00:00:00 +0000");
    ASSERT_TRUE(earliest.has_value());
    EXPECT_EQ(earliest->UtcSeconds, kEarliestLocalInstant);
    const std::optional<CMailDate> latest = ParseMailDate(u"31 Dec 9999 23:59:59 +0000");
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->UtcSeconds, kLatestLocalInstant);
}

}  // namespace
