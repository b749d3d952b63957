// Runs with TZ set to the rules of South Australia: nine and a half hours east of
// UTC, ten and a half in daylight saving from the first Sunday of October to the
// first Sunday of April (see CMakeLists.txt).
#include "local_time_case.h"

namespace {

class DateAtHalfHourZone : public ::testing::TestWithParam<LocalTimeCase> {};

TEST_P(DateAtHalfHourZone, IsStoredAsLocalTimeWithItsOffset)
{
    ExpectLocalTimeOf(GetParam());
}

constexpr int kStandard = 9 * 3600 + 1800;
constexpr int kDaylight = 10 * 3600 + 1800;

INSTANTIATE_TEST_SUITE_P(Rows, DateAtHalfHourZone, ::testing::Values(
    LocalTimeCase{"southern_summer", u"Mon, 12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 19, 50, 30, kDaylight, true},
    LocalTimeCase{"southern_winter", u"Sun, 12 Jul 2015 10:20:30 +0100", 2015, 7, 12, 18, 50, 30, kStandard, false},
    LocalTimeCase{"into_next_day", u"Sun, 12 Jul 2015 20:00:00 -0500", 2015, 7, 13, 10, 30, 0, kStandard, false},
    LocalTimeCase{"same_half_hour_zone_unchanged", u"Sun, 12 Jul 2015 10:20:30 +0930", 2015, 7, 12, 10, 20, 30, kStandard, false},
    LocalTimeCase{"indian_half_hour_zone", u"Sun, 12 Jul 2015 10:20:30 +0530", 2015, 7, 12, 14, 20, 30, kStandard, false},
    LocalTimeCase{"last_second_of_daylight_saving", u"Sat, 4 Apr 2015 16:29:59 +0000", 2015, 4, 5, 2, 59, 59, kDaylight, true},
    LocalTimeCase{"daylight_saving_ends", u"Sat, 4 Apr 2015 16:30:00 +0000", 2015, 4, 5, 2, 0, 0, kStandard, false},
    LocalTimeCase{"daylight_saving_begins", u"Sat, 3 Oct 2015 16:30:00 +0000", 2015, 10, 4, 3, 0, 0, kDaylight, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
