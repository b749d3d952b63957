#include "notes/dxl/dxl_datetime.h"

#include <cstdio>
#include <cstdlib>

std::string FormatDxlDatetime(const LNDatetime& value)
{
    char buffer[48];
    std::string strOut;
    if (value.HasDate()) {
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", value.GetYear(), value.GetMonth(), value.GetDay());
        strOut += buffer;
    }
    if (!value.HasTime())
        return strOut;
    std::snprintf(buffer, sizeof buffer, "T%02d%02d%02d,%02d", value.GetHour(), value.GetMinute(), value.GetSecond(),
                  value.GetHundredths());
    strOut += buffer;
    if (value.HasUtcOffset()) {
        const int nOffset = value.GetUtcOffset();
        const int nMinutes = std::abs(nOffset) / 60;
        strOut += nOffset < 0 ? '-' : '+';
        if (nMinutes % 60 == 0)
            std::snprintf(buffer, sizeof buffer, "%02d", nMinutes / 60);
        else
            std::snprintf(buffer, sizeof buffer, "%02d%02d", nMinutes / 60, nMinutes % 60);
        strOut += buffer;
    }
    return strOut;
}
