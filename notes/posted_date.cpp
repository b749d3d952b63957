#include "notes/posted_date.h"

#include "notes/lnapi/ln_status.h"

#include <ctime>

namespace {

void ThrowIfFailed(LNSTATUS nStatus)
{
    if (nStatus != LNNOERROR)
        throw nStatus;
}

} // namespace

std::optional<CLocalDateTime> ConvertToLocalTime(int64_t nUtcSeconds)
{
    if (nUtcSeconds < kEarliestLocalInstant || nUtcSeconds > kLatestLocalInstant)
        return std::nullopt;
    // localtime_r need not look at TZ again by itself; tzset makes a changed TZ count.
    tzset();
    const time_t nTime = static_cast<time_t>(nUtcSeconds);
    struct tm tmLocal {};
    if (localtime_r(&nTime, &tmLocal) == nullptr)
        return std::nullopt;
    CLocalDateTime local;
    local.Year = tmLocal.tm_year + 1900;
    if (local.Year < 1900 || local.Year > 9999)
        return std::nullopt;
    local.Month = tmLocal.tm_mon + 1;
    local.Day = tmLocal.tm_mday;
    local.Hour = tmLocal.tm_hour;
    local.Minute = tmLocal.tm_min;
    // localtime_r never yields a leap second for a POSIX instant, but be sure.
    local.Second = tmLocal.tm_sec > 59 ? 59 : tmLocal.tm_sec;
    local.UtcOffsetSeconds = static_cast<int32_t>(tmLocal.tm_gmtoff);
    local.DaylightSaving = tmLocal.tm_isdst > 0;
    if (tmLocal.tm_zone != nullptr)
        local.ZoneName = tmLocal.tm_zone;
    return local;
}

CLocalDateTime GetCurrentLocalTime()
{
    return ConvertToLocalTime(static_cast<int64_t>(time(nullptr))).value_or(CLocalDateTime{});
}

// The PostedDate value: the Date's instant with the Date header's own offset from UTC,
// so the zone the sender wrote travels with it (a header's offset does not say whether
// it is summer time, so none is claimed). A Date without a known zone ("-0000", none, a
// name we do not know) gives the instant in the workstation's local time and offset;
// a Date that could not be read gives the time of conversion likewise.
LNDatetime BuildPostedDate(const std::optional<CMailDate>& date)
{
    if (date && date->ZoneKnown)
        return LNDatetime::FromUnixTime(date->UtcSeconds, 0, date->ZoneOffsetMinutes * 60);
    std::optional<CLocalDateTime> local;
    if (date)
        local = ConvertToLocalTime(date->UtcSeconds);
    if (!local)
        local = GetCurrentLocalTime();
    LNDatetime value;
    ThrowIfFailed(value.SetDate(local->Month, local->Day, local->Year));
    ThrowIfFailed(value.SetTime(local->Hour, local->Minute, local->Second, 0));
    ThrowIfFailed(value.SetUtcOffset(local->UtcOffsetSeconds));
    return value;
}
