#pragma once
// Date-time values as the DXL importer reads them: ISO 8601 basic form,
// "20150112T112030,00+02" (hundredths after the comma, the UTC offset in hours, or
// "+0530" where it has minutes), so the instant is exact. A date alone is "20150112",
// a time alone "T112030,00"; a value without a known offset carries no zone.

#include "notes/lnapi/ln_datetime.h"

#include <string>

// "" for a null value.
[[nodiscard]] std::string FormatDxlDatetime(const LNDatetime& value);
