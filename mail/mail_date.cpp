#include "mail/mail_date.h"

#include "platform/ascii_case.h"

#include <array>
#include <ctime>
#include <vector>

namespace {

static_assert(sizeof(time_t) >= 8, "instants up to the year 9999 need a 64-bit time_t");

enum class ETokenKind { Number, Word, Comma, Colon, Zone };

struct CDateToken
{
    ETokenKind Kind = ETokenKind::Number;
    // Number: its value and digit count. Zone: the signed offset in minutes.
    int64_t Value = 0;
    int Digits = 0;
    // Word: its letters in lower case.
    std::string Word;
};

// A date-time has at most a dozen tokens; more means it is not one.
constexpr size_t kMaxDateTokens = 16;
// Longer digit runs are never part of a date and could overflow the value.
constexpr int kMaxNumberDigits = 9;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Skips folding white space and comments from nPos; returns where the next token
// starts. A comment left open runs to the end of the text.
size_t SkipCfws(std::u16string_view str, size_t nPos)
{
    int nCommentDepth = 0;
    while (nPos < str.size()) {
        const char16_t c = str[nPos];
        if (nCommentDepth > 0) {
            if (c == u'\\')
                ++nPos;  // a quoted pair: the next character is taken literally
            else if (c == u'(')
                ++nCommentDepth;
            else if (c == u')')
                --nCommentDepth;
            ++nPos;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            ++nPos;
        else if (c == u'(') {
            nCommentDepth = 1;
            ++nPos;
        } else
            break;
    }
    return nPos;
}

// Reads a run of digits at nPos into tok; false when it is too long.
bool ReadNumber(std::u16string_view str, size_t& nPos, CDateToken& tok)
{
    tok.Value = 0;
    tok.Digits = 0;
    while (nPos < str.size() && IsDigit(str[nPos])) {
        if (++tok.Digits > kMaxNumberDigits)
            return false;
        tok.Value = tok.Value * 10 + (str[nPos] - u'0');
        ++nPos;
    }
    return true;
}

// Splits the text into tokens; no value when it holds anything a date cannot.
std::optional<std::vector<CDateToken>> TokenizeDate(std::u16string_view str)
{
    std::vector<CDateToken> tokens;
    size_t nPos = SkipCfws(str, 0);
    while (nPos < str.size()) {
        if (tokens.size() == kMaxDateTokens)
            return std::nullopt;
        CDateToken tok;
        const char16_t c = str[nPos];
        if (IsDigit(c)) {
            tok.Kind = ETokenKind::Number;
            if (!ReadNumber(str, nPos, tok))
                return std::nullopt;
        } else if (IsLetter(c)) {
            tok.Kind = ETokenKind::Word;
            while (nPos < str.size() && IsLetter(str[nPos]))
                tok.Word += static_cast<char>(ToLowerAscii(str[nPos++]));
        } else if (c == u',' || c == u':') {
            tok.Kind = c == u',' ? ETokenKind::Comma : ETokenKind::Colon;
            ++nPos;
        } else if (c == u'+' || c == u'-') {
            // The sign and its four digits are written together: "+0100".
            ++nPos;
            CDateToken digits;
            if (!ReadNumber(str, nPos, digits) || digits.Digits != 4)
                return std::nullopt;
            const int64_t nHours = digits.Value / 100;
            const int64_t nMinutes = digits.Value % 100;
            if (nMinutes > 59)
                return std::nullopt;
            tok.Kind = ETokenKind::Zone;
            tok.Value = (c == u'-' ? -1 : 1) * (nHours * 60 + nMinutes);
            // "-0000" says the zone is unknown; keep that apart from "+0000".
            tok.Digits = (c == u'-' && digits.Value == 0) ? 0 : 4;
        } else
            return std::nullopt;
        tokens.push_back(std::move(tok));
        nPos = SkipCfws(str, nPos);
    }
    return tokens;
}

constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march", "april", "may", "june",
    "july", "august", "september", "october", "november", "december"};

constexpr std::array<std::string_view, 7> kDayNames = {
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// A three-letter abbreviation or the full English name.
template <size_t N>
int FindName(const std::array<std::string_view, N>& names, const std::string& strWord)
{
    for (size_t i = 0; i < N; ++i) {
        if (strWord == names[i] || (strWord.size() == 3 && names[i].substr(0, 3) == strWord))
            return static_cast<int>(i);
    }
    return -1;
}

struct CZoneName
{
    std::string_view Name;
    int OffsetMinutes;
};

// Zone names with a meaning RFC 5322 fixes, plus "UTC" and "Z", which no mailer
// uses for anything but UTC.
constexpr std::array<CZoneName, 12> kKnownZones = {{
    {"ut", 0}, {"utc", 0}, {"gmt", 0}, {"z", 0},
    {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60}, {"cdt", -5 * 60},
    {"mst", -7 * 60}, {"mdt", -6 * 60}, {"pst", -8 * 60}, {"pdt", -7 * 60}}};

bool IsLeapYear(int64_t nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int64_t nYear, int nMonth)
{
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[static_cast<size_t>(nMonth - 1)];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t nYear, int nMonth, int nDay)
{
    nYear -= nMonth <= 2 ? 1 : 0;
    const int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const int64_t nYearOfEra = nYear - nEra * 400;
    const int64_t nDayOfYear = (153 * (nMonth > 2 ? nMonth - 3 : nMonth + 9) + 2) / 5 + nDay - 1;
    const int64_t nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    return nEra * 146097 + nDayOfEra - 719468;
}

// Two- and three-digit years as RFC 5322 4.3 reads them.
std::optional<int64_t> ReadYear(const CDateToken& tok)
{
    if (tok.Digits == 2)
        return tok.Value < 50 ? 2000 + tok.Value : 1900 + tok.Value;
    if (tok.Digits == 3)
        return 1900 + tok.Value;
    if (tok.Digits == 4 && tok.Value >= 1900)
        return tok.Value;
    return std::nullopt;
}

class CDateTokenReader
{
public:
    explicit CDateTokenReader(const std::vector<CDateToken>& tokens) : m_vTokens(tokens) {}

    bool AtEnd() const { return m_nNext == m_vTokens.size(); }

    const CDateToken* Peek(size_t nAhead = 0) const
    {
        return m_nNext + nAhead < m_vTokens.size() ? &m_vTokens[m_nNext + nAhead] : nullptr;
    }

    const CDateToken* Take(ETokenKind eKind)
    {
        const CDateToken* pTok = Peek();
        if (pTok == nullptr || pTok->Kind != eKind)
            return nullptr;
        ++m_nNext;
        return pTok;
    }

    // A number of one or two digits within [nMin, nMax].
    std::optional<int> TakeSmallNumber(int nMin, int nMax)
    {
        const CDateToken* pTok = Take(ETokenKind::Number);
        if (pTok == nullptr || pTok->Digits > 2 || pTok->Value < nMin || pTok->Value > nMax)
            return std::nullopt;
        return static_cast<int>(pTok->Value);
    }

private:
    const std::vector<CDateToken>& m_vTokens;
    size_t m_nNext = 0;
};

// The zone after the time: fills date's offset fields; false when what is left
// is not a zone.
bool ReadZone(CDateTokenReader& reader, CMailDate& date)
{
    if (reader.AtEnd())
        return true;  // no zone at all: UTC, zone unknown
    const CDateToken* pWord = reader.Take(ETokenKind::Word);
    if (pWord != nullptr) {
        const bool bUtcName = pWord->Word == "gmt" || pWord->Word == "ut" || pWord->Word == "utc";
        if (bUtcName && reader.Peek() != nullptr && reader.Peek()->Kind == ETokenKind::Zone) {
            // "GMT+0100": the numeric offset below says it all
        } else {
            for (const CZoneName& zone : kKnownZones) {
                if (zone.Name == pWord->Word) {
                    date.ZoneOffsetMinutes = zone.OffsetMinutes;
                    date.ZoneKnown = true;
                }
            }
            return reader.AtEnd();
        }
    }
    const CDateToken* pZone = reader.Take(ETokenKind::Zone);
    if (pZone == nullptr)
        return false;
    if (pZone->Digits != 0) {
        date.ZoneOffsetMinutes = static_cast<int32_t>(pZone->Value);
        date.ZoneKnown = true;
    }
    reader.Take(ETokenKind::Word);  // a zone name after the offset: "-0700 PDT"
    return reader.AtEnd();
}

}  // namespace

std::optional<CMailDate> ParseMailDate(std::u16string_view strDate)
{
    const std::optional<std::vector<CDateToken>> tokens = TokenizeDate(strDate);
    if (!tokens || tokens->empty())
        return std::nullopt;
    CDateTokenReader reader(*tokens);

    if (reader.Peek() != nullptr && reader.Peek()->Kind == ETokenKind::Word) {
        if (FindName(kDayNames, reader.Take(ETokenKind::Word)->Word) < 0)
            return std::nullopt;
        reader.Take(ETokenKind::Comma);
    }
    const CDateToken* pDay = reader.Take(ETokenKind::Number);
    const CDateToken* pMonth = reader.Take(ETokenKind::Word);
    const CDateToken* pYear = reader.Take(ETokenKind::Number);
    if (pDay == nullptr || pMonth == nullptr || pYear == nullptr || pDay->Digits > 2)
        return std::nullopt;
    const int nMonth = FindName(kMonthNames, pMonth->Word) + 1;
    const std::optional<int64_t> nYear = ReadYear(*pYear);
    if (nMonth == 0 || !nYear || pDay->Value < 1 || pDay->Value > DaysInMonth(*nYear, nMonth))
        return std::nullopt;

    const std::optional<int> nHour = reader.TakeSmallNumber(0, 23);
    if (!nHour || reader.Take(ETokenKind::Colon) == nullptr)
        return std::nullopt;
    const std::optional<int> nMinute = reader.TakeSmallNumber(0, 59);
    if (!nMinute)
        return std::nullopt;
    std::optional<int> nSecond = 0;
    if (reader.Take(ETokenKind::Colon) != nullptr)
        nSecond = reader.TakeSmallNumber(0, 60);
    if (!nSecond)
        return std::nullopt;

    CMailDate date;
    if (!ReadZone(reader, date))
        return std::nullopt;
    const int64_t nDays = DaysFromCivil(*nYear, nMonth, static_cast<int>(pDay->Value));
    date.UtcSeconds = nDays * 86400 + *nHour * 3600 + *nMinute * 60 + *nSecond
        - int64_t{date.ZoneOffsetMinutes} * 60;
    return date;
}
