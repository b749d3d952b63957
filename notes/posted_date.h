#pragma once
// The PostedDate of a message's document: the instant of its Date header in the zone
// the document is to show it in, and the workstation's local time that a Date without
// a zone known to us is stored in.

#include "mail/mail_date.h"
#include "notes/lnapi/ln_datetime.h"

#include <cstdint>
#include <optional>
#include <string>

// A calendar time of the workstation's zone, as the TZ rules (daylight saving
// included) give it for one instant.
struct CLocalDateTime
{
    int Year = 0;
    int Month = 0;   // 1 to 12
    int Day = 0;     // 1 to 31
    int Hour = 0;    // 0 to 23
    int Minute = 0;  // 0 to 59
    int Second = 0;  // 0 to 59
    // Offset of this local time from UTC in seconds, east positive, daylight saving
    // included (+7200 for 10:00 CEST standing for 08:00 UTC).
    int32_t UtcOffsetSeconds = 0;
    bool DaylightSaving = false;
    // The zone's abbreviation for this instant ("CET", "EDT"); may be empty.
    std::string ZoneName;
};

// The local calendar time of an instant in the workstation's zone (TZ, through
// localtime_r). Returns no value for an instant outside kEarliestLocalInstant to
// kLatestLocalInstant (mail/mail_date.h), or whose local date falls outside the years 1900 to 9999
// (a zone far east of UTC at the very end of 9999), or when the system cannot
// convert it. Everything from 1 January 1970 to 31 December 3000 converts.
[[nodiscard]] std::optional<CLocalDateTime> ConvertToLocalTime(int64_t nUtcSeconds);

// The local calendar time of now: the fallback for a Date that could not be parsed.
[[nodiscard]] CLocalDateTime GetCurrentLocalTime();

// The PostedDate value of a message whose Date header reads as date (no value: a Date
// that could not be read). Throws the LNSTATUS of a date-time the store refuses.
[[nodiscard]] LNDatetime BuildPostedDate(const std::optional<CMailDate>& date);
