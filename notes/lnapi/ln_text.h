#pragma once
// LNText: the value of a text item, a list of strings. One value makes a text item,
// several make a text list.

#include "notes/lnapi/ln_string.h"

#include <vector>

class LNText {
public:
    LNText() = default;

    // bReplaceAll 1: the text then holds exactly this one value; 0: it is appended.
    LNSTATUS SetValue(const LNString& strValue, LNBOOL bReplaceAll = 1);
    // Appends one value.
    LNText& operator<<(const LNString& strValue);
    void DeleteAll() { m_vValues.clear(); }

    [[nodiscard]] int64_t GetCount() const { return static_cast<int64_t>(m_vValues.size()); }
    // nIndex must be below GetCount().
    [[nodiscard]] const LNString& operator[](int64_t nIndex) const
    {
        return m_vValues[static_cast<size_t>(nIndex)];
    }
    [[nodiscard]] const std::vector<LNString>& GetValues() const { return m_vValues; }

    friend bool operator==(const LNText&, const LNText&) = default;

private:
    std::vector<LNString> m_vValues;
};
