#pragma once
// A Date text and the local time it must be stored as, in the zone a test runs in.

#include "notes/posted_date.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

struct LocalTimeCase
{
    const char* name;
    std::u16string text;
    int year, month, day, hour, minute, second;
    int offsetSeconds;
    bool daylightSaving;
};

inline void PrintTo(const LocalTimeCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

// Parses the case's text and checks its local time; gives that time for more checks.
inline std::optional<CLocalDateTime> ExpectLocalTimeOf(const LocalTimeCase& c)
{
    const std::optional<CMailDate> date = ParseMailDate(c.text);
    EXPECT_TRUE(date.has_value());
    if (!date)
        return std::nullopt;
    std::optional<CLocalDateTime> local = ConvertToLocalTime(date->UtcSeconds);
    EXPECT_TRUE(local.has_value());
    if (!local)
        return std::nullopt;
    EXPECT_EQ(local->Year, c.year);
    EXPECT_EQ(local->Month, c.month);
    EXPECT_EQ(local->Day, c.day);
    EXPECT_EQ(local->Hour, c.hour);
    EXPECT_EQ(local->Minute, c.minute);
    EXPECT_EQ(local->Second, c.second);
    EXPECT_EQ(local->UtcOffsetSeconds, c.offsetSeconds);
    EXPECT_EQ(local->DaylightSaving, c.daylightSaving);
    return local;
}
