#pragma once
// LNDatetime: a calendar date and clock time as a clock on the wall shows them, with
// the UTC offset of that clock when it is known. A value set with SetDate, SetTime and
// SetUtcOffset is stored exactly so: 11:20:30 at +02:00 stays 11:20:30 at +02:00 and
// names the instant 09:20:30 UTC. Without an offset the value is a wall-clock time of
// unknown zone.
//
// LNDatetimes: the value of a date-time item, a list of LNDatetime values.

#include "notes/lnapi/ln_status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LNDatetime {
public:
    // A null value: no date, no time, no offset.
    LNDatetime() = default;

    // Year 1 to 9999; a day that does not exist in that month fails and changes nothing.
    LNSTATUS SetDate(int nMonth, int nDay, int nYear);
    // Hour 0-23, minute 0-59, second 0-59, hundredths 0-99; out of range fails.
    LNSTATUS SetTime(int nHour, int nMinute, int nSecond, int nHundredths);
    // Seconds east of UTC (+02:00 is 7200), whole minutes, below 24 hours either way.
    LNSTATUS SetUtcOffset(int nSecondsEastOfUtc);
    void ClearUtcOffset() { m_bHasUtcOffset = false; m_nUtcOffset = 0; }

    [[nodiscard]] bool IsNull() const { return !m_bHasDate && !m_bHasTime; }
    [[nodiscard]] bool HasDate() const { return m_bHasDate; }
    [[nodiscard]] bool HasTime() const { return m_bHasTime; }
    [[nodiscard]] bool HasUtcOffset() const { return m_bHasUtcOffset; }
    [[nodiscard]] int GetYear() const { return m_nYear; }
    [[nodiscard]] int GetMonth() const { return m_nMonth; }
    [[nodiscard]] int GetDay() const { return m_nDay; }
    [[nodiscard]] int GetHour() const { return m_nHour; }
    [[nodiscard]] int GetMinute() const { return m_nMinute; }
    [[nodiscard]] int GetSecond() const { return m_nSecond; }
    [[nodiscard]] int GetHundredths() const { return m_nHundredths; }
    [[nodiscard]] int GetUtcOffset() const { return m_nUtcOffset; }

    // ISO 8601 text: "2015-01-12T11:20:30+02:00"; hundredths as ".25" when not 0;
    // "2015-01-12" for a date alone, "11:20:30" for a time alone, "" for a null value;
    // "Z" is never used (+00:00 instead).
    [[nodiscard]] std::string GetText() const;
    // Reads exactly the forms GetText writes. Fails and changes nothing otherwise.
    LNSTATUS SetText(std::string_view strText);

    // The instant as seconds since 1970-01-01 UTC (hundredths dropped); fails with
    // LNERR_INVALID_DATETIME unless date, time and offset are all known.
    [[nodiscard]] LNSTATUS GetUnixTime(int64_t* pnSeconds) const;
    // The instant nSeconds (since 1970-01-01 UTC) as shown by a clock at the given offset.
    [[nodiscard]] static LNDatetime FromUnixTime(int64_t nSeconds, int nHundredths = 0,
                                                 int nUtcOffsetSeconds = 0);

    friend bool operator==(const LNDatetime&, const LNDatetime&) = default;

private:
    bool m_bHasDate = false;
    bool m_bHasTime = false;
    bool m_bHasUtcOffset = false;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    int m_nHundredths = 0;
    int m_nUtcOffset = 0;
};

class LNDatetimes {
public:
    LNDatetimes() = default;

    // The list then holds exactly this value. A null value fails and changes nothing.
    LNSTATUS SetValue(const LNDatetime& value);
    // Appends one value; a null value fails.
    LNSTATUS Append(const LNDatetime& value);

    [[nodiscard]] int64_t GetCount() const { return static_cast<int64_t>(m_vValues.size()); }
    [[nodiscard]] const LNDatetime& operator[](int64_t nIndex) const
    {
        return m_vValues[static_cast<size_t>(nIndex)];
    }
    [[nodiscard]] const std::vector<LNDatetime>& GetValues() const { return m_vValues; }

    friend bool operator==(const LNDatetimes&, const LNDatetimes&) = default;

private:
    std::vector<LNDatetime> m_vValues;
};
