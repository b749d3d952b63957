// Arbitrary text as a Date header. A parsed date must be an instant inside the years
// the parser promises, with a zone offset RFC 5322 allows, and parsing the same text
// twice must give the same answer; its local time must convert.
#include "mail/mail_date.h"
#include "notes/posted_date.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // Each byte a character, so plain ASCII dates are easy to reach; then the same
    // bytes in pairs, for characters outside ASCII.
    std::u16string strNarrow(pData, pData + nSize);
    std::u16string strWide(nSize / 2, u'\0');
    for (size_t i = 0; i < strWide.size(); ++i)
        strWide[i] = static_cast<char16_t>(pData[2 * i] | (pData[2 * i + 1] << 8));

    for (const std::u16string* pText : {&strNarrow, &strWide}) {
        const std::optional<CMailDate> date = ParseMailDate(*pText);
        const std::optional<CMailDate> again = ParseMailDate(*pText);
        if (date.has_value() != again.has_value()) std::abort();
        if (!date) continue;
        if (date->UtcSeconds != again->UtcSeconds) std::abort();
        // RFC 5322 lets a zone range from -9959 to +9959
        if (date->ZoneOffsetMinutes < -(99 * 60 + 59) || date->ZoneOffsetMinutes > 99 * 60 + 59) std::abort();
        if (!date->ZoneKnown && date->ZoneOffsetMinutes != 0) std::abort();
        // years 1900 to 9999 in the header's own zone, so the instant may lie up to
        // that zone's offset beyond
        constexpr int64_t kMaxZoneSeconds = (99 * 60 + 59) * 60;
        if (date->UtcSeconds < kEarliestLocalInstant - kMaxZoneSeconds ||
            date->UtcSeconds > kLatestLocalInstant + kMaxZoneSeconds)
            std::abort();
        (void)ConvertToLocalTime(date->UtcSeconds);
    }
    return 0;
}
