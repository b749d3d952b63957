/*
 * Implements date-time values made of three optional parts, a date, a time with hundredths and a
 * UTC offset, each set by a range-checking setter that marks the part as present. GetText writes
 * the parts as ISO 8601-style text and SetText reads the same form back, filling a fresh value so
 * that a failed parse changes nothing. GetUnixTime and FromUnixTime convert through a day count
 * since 1970-01-01 using the paired civil-date routines. LNDatetimes holds a list of values and
 * refuses null ones.
 */
#include "notes/lnapi/ln_datetime.h"

#include <cstdio>

namespace {

constexpr int kSecondsPerDay = 86400;

bool IsLeapYear(int nYear)
{
    // Centuries are leap years only when divisible by 400: 1900 is not, 2000 is.
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int nMonth, int nYear)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t nYear, int nMonth, int nDay)
{
    // Years are counted from March, so the leap day falls last in its year.
    nYear -= nMonth <= 2 ? 1 : 0;
    const int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const int64_t nYearOfEra = nYear - nEra * 400;
    const int64_t nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const int64_t nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    // For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day of year 306, so the day
    // of era is 135080; 4 * 146097 + 135080 - 719468 gives 0.
    return nEra * 146097 + nDayOfEra - 719468;
}

void CivilFromDays(int64_t nDays, int* pnYear, int* pnMonth, int* pnDay)
{
    // The inverse of DaysFromCivil: day 0 comes back as 1970-01-01 and day -1 as 1969-12-31.
    nDays += 719468;
    const int64_t nEra = (nDays >= 0 ? nDays : nDays - 146096) / 146097;
    const int64_t nDayOfEra = nDays - nEra * 146097;
    const int64_t nYearOfEra =
        (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
    const int64_t nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
    const int64_t nMonthIndex = (5 * nDayOfYear + 2) / 153;
    *pnDay = static_cast<int>(nDayOfYear - (153 * nMonthIndex + 2) / 5 + 1);
    *pnMonth = static_cast<int>(nMonthIndex < 10 ? nMonthIndex + 3 : nMonthIndex - 9);
    *pnYear = static_cast<int>(nYearOfEra + nEra * 400 + (*pnMonth <= 2 ? 1 : 0));
}

// Reads exactly nDigits decimal digits at *pnPos.
bool ReadDigits(std::string_view strText, size_t* pnPos, size_t nDigits, int* pnValue)
{
    if (*pnPos + nDigits > strText.size()) return false;
    int nValue = 0;
    for (size_t i = 0; i < nDigits; ++i) {
        const char c = strText[*pnPos + i];
        if (c < '0' || c > '9') return false;
        nValue = nValue * 10 + (c - '0');
    }
    *pnPos += nDigits;
    *pnValue = nValue;
    return true;
}

bool ReadChar(std::string_view strText, size_t* pnPos, char cExpected)
{
    if (*pnPos >= strText.size() || strText[*pnPos] != cExpected) return false;
    ++*pnPos;
    return true;
}

} // namespace

LNSTATUS LNDatetime::SetDate(int nMonth, int nDay, int nYear)
{
    // The month range is tested before DaysInMonth is called, so its table is only indexed with
    // months 1 to 12.
    if (nYear < 1 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 ||
        nDay > DaysInMonth(nMonth, nYear)) {
        return LNERR_INVALID_DATETIME;
    }
    m_nYear = nYear;
    m_nMonth = nMonth;
    m_nDay = nDay;
    m_bHasDate = true;
    return LNNOERROR;
}

LNSTATUS LNDatetime::SetTime(int nHour, int nMinute, int nSecond, int nHundredths)
{
    if (nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 59 ||
        nHundredths < 0 || nHundredths > 99) {
        return LNERR_INVALID_DATETIME;
    }
    m_nHour = nHour;
    m_nMinute = nMinute;
    m_nSecond = nSecond;
    m_nHundredths = nHundredths;
    m_bHasTime = true;
    return LNNOERROR;
}

LNSTATUS LNDatetime::SetUtcOffset(int nSecondsEastOfUtc)
{
    if (nSecondsEastOfUtc % 60 != 0 || nSecondsEastOfUtc <= -kSecondsPerDay ||
        nSecondsEastOfUtc >= kSecondsPerDay) {
        return LNERR_INVALID_DATETIME;
    }
    m_nUtcOffset = nSecondsEastOfUtc;
    m_bHasUtcOffset = true;
    return LNNOERROR;
}

std::string LNDatetime::GetText() const
{
    char szBuffer[64];
    std::string strText;
    if (m_bHasDate) {
        std::snprintf(szBuffer, sizeof szBuffer, "%04d-%02d-%02d", m_nYear, m_nMonth, m_nDay);
        strText += szBuffer;
    }
    if (m_bHasTime) {
        if (m_bHasDate) strText += 'T';
        std::snprintf(szBuffer, sizeof szBuffer, "%02d:%02d:%02d", m_nHour, m_nMinute, m_nSecond);
        strText += szBuffer;
        // Hundredths are written only when they are not zero, so a whole second prints as
        // "hh:mm:ss".
        if (m_nHundredths != 0) {
            std::snprintf(szBuffer, sizeof szBuffer, ".%02d", m_nHundredths);
            strText += szBuffer;
        }
    }
    if (m_bHasUtcOffset && !IsNull()) {
        // An offset of -5400 prints as "-01:30": 5400 / 3600 is 1 and 90 % 60 is 30.
        const int nAbs = m_nUtcOffset < 0 ? -m_nUtcOffset : m_nUtcOffset;
        std::snprintf(szBuffer, sizeof szBuffer, "%c%02d:%02d", m_nUtcOffset < 0 ? '-' : '+',
                      nAbs / 3600, nAbs / 60 % 60);
        strText += szBuffer;
    }
    return strText;
}

LNSTATUS LNDatetime::SetText(std::string_view strText)
{
    LNDatetime parsed;
    size_t nPos = 0;
    // A date is recognised by a dash at index 4 in text of at least ten characters; any other
    // non-empty text is read as a time.
    const bool bHasDate = strText.size() >= 10 && strText[4] == '-';
    if (bHasDate) {
        int nYear = 0, nMonth = 0, nDay = 0;
        if (!ReadDigits(strText, &nPos, 4, &nYear) || !ReadChar(strText, &nPos, '-') ||
            !ReadDigits(strText, &nPos, 2, &nMonth) || !ReadChar(strText, &nPos, '-') ||
            !ReadDigits(strText, &nPos, 2, &nDay) ||
            parsed.SetDate(nMonth, nDay, nYear) != LNNOERROR) {
            return LNERR_INVALID_DATETIME;
        }
    }
    // Empty text reads neither part and passes every later check, so it makes the value null.
    const bool bHasTime = bHasDate ? ReadChar(strText, &nPos, 'T') : !strText.empty();
    if (bHasTime) {
        int nHour = 0, nMinute = 0, nSecond = 0, nHundredths = 0;
        if (!ReadDigits(strText, &nPos, 2, &nHour) || !ReadChar(strText, &nPos, ':') ||
            !ReadDigits(strText, &nPos, 2, &nMinute) || !ReadChar(strText, &nPos, ':') ||
            !ReadDigits(strText, &nPos, 2, &nSecond)) {
            return LNERR_INVALID_DATETIME;
        }
        // A dot must be followed by exactly two digits: ".5" fails.
        if (ReadChar(strText, &nPos, '.') && !ReadDigits(strText, &nPos, 2, &nHundredths)) {
            return LNERR_INVALID_DATETIME;
        }
        if (parsed.SetTime(nHour, nMinute, nSecond, nHundredths) != LNNOERROR) {
            return LNERR_INVALID_DATETIME;
        }
    }
    if (nPos < strText.size()) {
        const char cSign = strText[nPos++];
        int nHours = 0, nMinutes = 0;
        if ((cSign != '+' && cSign != '-') || !ReadDigits(strText, &nPos, 2, &nHours) ||
            !ReadChar(strText, &nPos, ':') || !ReadDigits(strText, &nPos, 2, &nMinutes) ||
            nMinutes > 59 || parsed.IsNull()) {
            return LNERR_INVALID_DATETIME;
        }
        const int nOffset = (nHours * 3600 + nMinutes * 60) * (cSign == '-' ? -1 : 1);
        // The hours are checked here: "+24:00" is 86400 seconds, a whole day, and is refused.
        if (parsed.SetUtcOffset(nOffset) != LNNOERROR) return LNERR_INVALID_DATETIME;
    }
    if (nPos != strText.size()) return LNERR_INVALID_DATETIME;
    *this = parsed;
    return LNNOERROR;
}

LNSTATUS LNDatetime::GetUnixTime(int64_t* pnSeconds) const
{
    if (pnSeconds == nullptr) return LNERR_INVALID_ARGUMENT;
    // All three parts are needed for an absolute instant; the hundredths are dropped.
    if (!m_bHasDate || !m_bHasTime || !m_bHasUtcOffset) return LNERR_INVALID_DATETIME;
    *pnSeconds = DaysFromCivil(m_nYear, m_nMonth, m_nDay) * kSecondsPerDay + m_nHour * 3600 +
                 m_nMinute * 60 + m_nSecond - m_nUtcOffset;
    return LNNOERROR;
}

LNDatetime LNDatetime::FromUnixTime(int64_t nSeconds, int nHundredths, int nUtcOffsetSeconds)
{
    const int64_t nLocal = nSeconds + nUtcOffsetSeconds;
    int64_t nDays = nLocal / kSecondsPerDay;
    int64_t nSecondOfDay = nLocal % kSecondsPerDay;
    // Division truncates toward zero, so negative times are moved back one day: -1 with offset 0
    // becomes day -1 at second 86399, that is 1969-12-31T23:59:59.
    if (nSecondOfDay < 0) {
        nSecondOfDay += kSecondsPerDay;
        --nDays;
    }
    int nYear = 0, nMonth = 0, nDay = 0;
    CivilFromDays(nDays, &nYear, &nMonth, &nDay);
    LNDatetime value;
    // out of the representable years or offsets the value stays null
    if (value.SetDate(nMonth, nDay, nYear) != LNNOERROR ||
        value.SetUtcOffset(nUtcOffsetSeconds) != LNNOERROR) {
        return LNDatetime();
    }
    const int nSecond = static_cast<int>(nSecondOfDay);
    (void)value.SetTime(nSecond / 3600, nSecond / 60 % 60, nSecond % 60,
                        nHundredths >= 0 && nHundredths <= 99 ? nHundredths : 0);
    return value;
}

LNSTATUS LNDatetimes::SetValue(const LNDatetime& value)
{
    if (value.IsNull()) return LNERR_INVALID_DATETIME;
    // Replaces every stored value with the single one given.
    m_vValues.assign(1, value);
    return LNNOERROR;
}

LNSTATUS LNDatetimes::Append(const LNDatetime& value)
{
    if (value.IsNull()) return LNERR_INVALID_DATETIME;
    m_vValues.push_back(value);
    return LNNOERROR;
}
