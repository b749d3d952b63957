#pragma once
// The Date header of a message as an instant, and an instant as the workstation's
// local calendar time (the form PostedDate is stored in).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One parsed Date header.
struct CMailDate
{
    // The instant, in seconds since 1970-01-01 00:00:00 UTC (negative before).
    int64_t UtcSeconds = 0;
    // The header's own offset from UTC in minutes, east positive: +60 for "+0100",
    // -300 for "-0500" and "EST". 0 when the zone is unknown (ZoneKnown false).
    int32_t ZoneOffsetMinutes = 0;
    // False for "-0000", a military single letter, an unknown zone name or a missing
    // zone: the clock time was then taken as UTC, as RFC 5322 4.3 asks.
    bool ZoneKnown = false;
};

// Parses an RFC 5322 date-time, with the obsolete forms of RFC 5322 4.3 and what
// mailers commonly write:
// - optional day name (and its comma), names of days and months in any case;
// - day of one or two digits; hour, minute and second of one or two digits; seconds
//   may be left out; a second of 60 (leap second) counts as the next minute's :00;
// - year of four digits (1900 to 9999), or of two digits (00-49 -> 2000-2049,
//   50-99 -> 1950-1999) or three digits (+1900);
// - zone "+hhmm"/"-hhmm" (minutes below 60), "UT", "GMT", "Z", "EST", "EDT", "CST",
//   "CDT", "MST", "MDT", "PST", "PDT"; a military single letter, any other alphabetic
//   zone name and a missing zone count as "-0000" (UTC, zone unknown); one alphabetic
//   word after a numeric zone (as in "-0700 PDT") is ignored;
// - comments in parentheses (nested, with backslash escapes; one left open at the end
//   is closed there), spaces, tabs and folded lines anywhere between the tokens.
// A day name that does not match the date is ignored (the date carries the meaning).
// Returns no value for anything else: an impossible calendar date ("31 Feb"), an
// hour above 23 or minute above 59, letters or digits left over, a character outside
// ASCII outside a comment, an empty text. The caller then keeps its fallback.
[[nodiscard]] std::optional<CMailDate> ParseMailDate(std::u16string_view strDate);

// The instants of the years ParseMailDate can give: 1900-01-01 00:00:00 UTC to
// 9999-12-31 23:59:59 UTC.
inline constexpr int64_t kEarliestLocalInstant = -2208988800;
inline constexpr int64_t kLatestLocalInstant = 253402300799;
