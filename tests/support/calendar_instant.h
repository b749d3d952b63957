#pragma once
// The instant of a calendar time, for tests that check dates against the C library.

#include <cstdint>
#include <ctime>

// The instant of a calendar time at a zone offset, by the C library's own reckoning.
inline int64_t InstantOf(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nOffsetMinutes)
{
    struct tm tmUtc {};
    tmUtc.tm_year = nYear - 1900;
    tmUtc.tm_mon = nMonth - 1;
    tmUtc.tm_mday = nDay;
    tmUtc.tm_hour = nHour;
    tmUtc.tm_min = nMinute;
    tmUtc.tm_sec = nSecond;
    return static_cast<int64_t>(timegm(&tmUtc)) - int64_t{nOffsetMinutes} * 60;
}
