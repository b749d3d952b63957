// Runs with TZ set to the central European rules (CET, CEST from the last Sunday of
// March to the last Sunday of October; see CMakeLists.txt).
#include "local_time_case.h"

namespace {

class DateInCentralEurope : public ::testing::TestWithParam<LocalTimeCase> {};

// Beyond the fields ExpectLocalTimeOf compares, the zone name must follow the row's daylight flag:
// CEST in summer time, CET otherwise.
TEST_P(DateInCentralEurope, IsStoredAsLocalTimeWithItsOffset)
{
    const std::optional<CLocalDateTime> local = ExpectLocalTimeOf(GetParam());
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->ZoneName, GetParam().daylightSaving ? "CEST" : "CET");
}

// Traced at the spring change, 00:59:59 UTC on 29 March 2015 is 01:59:59 CET, and one second later
// 01:00:00 UTC is 03:00:00 CEST, so no local 02:xx exists that night. In autumn, 00:59:59 UTC is
// 02:59:59 CEST and 01:00:00 UTC is 02:00:00 CET, so that local hour occurs twice. The year 3000
// rows check that the same rules still apply far ahead.
INSTANTIATE_TEST_SUITE_P(Rows, DateInCentralEurope, ::testing::Values(
    LocalTimeCase{"winter", u"Mon, 12 Jan 2015 10:20:30 +0100", 2015, 1, 12, 10, 20, 30, 3600, false},
    LocalTimeCase{"summer", u"Sun, 12 Jul 2015 10:20:30 +0100", 2015, 7, 12, 11, 20, 30, 7200, true},
    LocalTimeCase{"summer_from_new_york", u"Sun, 12 Jul 2015 10:20:30 EDT", 2015, 7, 12, 16, 20, 30, 7200, true},
    LocalTimeCase{"last_second_before_spring_change", u"Sun, 29 Mar 2015 00:59:59 +0000", 2015, 3, 29, 1, 59, 59, 3600, false},
    LocalTimeCase{"spring_change_skips_an_hour", u"Sun, 29 Mar 2015 01:00:00 +0000", 2015, 3, 29, 3, 0, 0, 7200, true},
    LocalTimeCase{"spring_change_from_another_zone", u"Sat, 28 Mar 2015 20:30:00 -0500", 2015, 3, 29, 3, 30, 0, 7200, true},
    LocalTimeCase{"last_second_before_autumn_change", u"Sun, 25 Oct 2015 00:59:59 +0000", 2015, 10, 25, 2, 59, 59, 7200, true},
    LocalTimeCase{"autumn_change_repeats_an_hour", u"Sun, 25 Oct 2015 01:00:00 +0000", 2015, 10, 25, 2, 0, 0, 3600, false},
    LocalTimeCase{"summer_of_year_3000", u"Tue, 1 Jul 3000 12:00:00 +0000", 3000, 7, 1, 14, 0, 0, 7200, true},
    LocalTimeCase{"end_of_year_3000", u"Wed, 31 Dec 3000 23:59:59 +0100", 3000, 12, 31, 23, 59, 59, 3600, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
