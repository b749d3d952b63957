// Runs with TZ at two hours east of UTC (see CMakeLists.txt): the local time of a
// Date depends on the workstation's zone.
#include "local_time_case.h"

#include "calendar_instant.h"

#include <ctime>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The workstation is two hours east of UTC here.
class DateAtUtcPlusTwo : public ::testing::TestWithParam<LocalTimeCase> {};

TEST_P(DateAtUtcPlusTwo, IsStoredAsLocalTime)
{
    ExpectLocalTimeOf(GetParam());
}

// Every row expects this offset with daylightSaving false, because the zone here keeps one fixed
// offset all year.
constexpr int kPlusTwo = 2 * 3600;

// Whatever zone the Date names, the stored time is that instant shown at +02:00. For example,
// 23:30 at -0100 is 00:30 UTC on 13 January, shown as 02:30. Likewise, 22:00 UTC on the last day
// of 1969, an instant before the Unix epoch, becomes local midnight on 1 January 1970.
INSTANTIATE_TEST_SUITE_P(Rows, DateAtUtcPlusTwo, ::testing::Values(
    LocalTimeCase{"plus_one_hour", u"Mon, 12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 11, 20, 30, kPlusTwo, false},
    LocalTimeCase{"minus_five_hours", u"Mon, 12 Jan 2015 10:20:30 -0500", 2015, 1, 12, 17, 20, 30, kPlusTwo, false},
    LocalTimeCase{"gmt", u"Mon, 12 Jan 2015 10:20:30 GMT", 2015, 1, 12, 12, 20, 30, kPlusTwo, false},
    LocalTimeCase{"est", u"Mon, 12 Jan 2015 10:20:30 EST", 2015, 1, 12, 17, 20, 30, kPlusTwo, false},
    LocalTimeCase{"own_zone_unchanged", u"Mon, 12 Jan 2015 10:20:30 +0200", 2015, 1, 12, 10, 20, 30, kPlusTwo, false},
    LocalTimeCase{"into_next_day", u"Mon, 12 Jan 2015 23:30:00 -0100", 2015, 1, 13, 2, 30, 0, kPlusTwo, false},
    LocalTimeCase{"first_day_of_1970", u"Thu, 1 Jan 1970 00:00:00 +0000", 1970, 1, 1, 2, 0, 0, kPlusTwo, false},
    LocalTimeCase{"midnight_of_1970_local", u"Wed, 31 Dec 1969 22:00:00 +0000", 1970, 1, 1, 0, 0, 0, kPlusTwo, false},
    LocalTimeCase{"last_second_of_3000", u"Wed, 31 Dec 3000 23:59:59 +0200", 3000, 12, 31, 23, 59, 59, kPlusTwo, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Instants one second outside kEarliestLocalInstant and kLatestLocalInstant, and the int64
// extremes, must give no value at all rather than some wrapped date.
TEST(ConvertToLocalTime, GivesNoValueOutsideItsRange)
{
    EXPECT_FALSE(ConvertToLocalTime(kEarliestLocalInstant - 1).has_value());
    EXPECT_FALSE(ConvertToLocalTime(kLatestLocalInstant + 1).has_value());
    EXPECT_FALSE(ConvertToLocalTime(INT64_MIN).has_value());
    EXPECT_FALSE(ConvertToLocalTime(INT64_MAX).has_value());
    // Two hours east, the last instant is already in the year 10000 locally.
    EXPECT_FALSE(ConvertToLocalTime(kLatestLocalInstant).has_value());
    // The earliest instant itself still converts; two hours east, it shows as hour 2 in the year
    // 1900.
    const std::optional<CLocalDateTime> first = ConvertToLocalTime(kEarliestLocalInstant);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Year, 1900);
    EXPECT_EQ(first->Hour, 2);
}

// InstantOf turns the local fields back into seconds, taking the offset in minutes (7200 / 60 =
// 120). The result must lie between two time() readings taken around the call, and since both
// sides count whole seconds, the bounds include equality. The offset itself must be the fixed
// +02:00 that TZ sets.
TEST(GetCurrentLocalTime, IsTheLocalTimeOfNow)
{
    const time_t nBefore = time(nullptr);
    const CLocalDateTime now = GetCurrentLocalTime();
    const time_t nAfter = time(nullptr);
    EXPECT_EQ(now.UtcOffsetSeconds, 2 * 3600);
    const int64_t nNow = InstantOf(now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second,
                                   now.UtcOffsetSeconds / 60);
    EXPECT_GE(nNow, static_cast<int64_t>(nBefore));
    EXPECT_LE(nNow, static_cast<int64_t>(nAfter));
}

}  // namespace
