#pragma once
// LNString: the text type of the Notes store layer. It holds UTF-8 bytes: text that
// came through LNStringTranslate is always well-formed UTF-8; a string made with the
// narrow constructor holds the bytes it was given, unchanged (Linux paths are bytes
// and need not be UTF-8).

#include "notes/lnapi/ln_status.h"

#include <cstdint>
#include <string>
#include <string_view>

class LNString {
public:
    LNString() = default;
    // Narrow constructors: the bytes are taken as they are. A null pointer gives "".
    LNString(const char* pszText);  // NOLINT(google-explicit-constructor): used like a literal
    LNString(std::string strText);  // NOLINT(google-explicit-constructor)
    LNString(std::string_view strText);  // NOLINT(google-explicit-constructor)

    [[nodiscard]] const char* c_str() const { return m_strBytes.c_str(); }
    [[nodiscard]] const std::string& GetBytes() const { return m_strBytes; }
    [[nodiscard]] int64_t GetByteLength() const { return static_cast<int64_t>(m_strBytes.size()); }
    [[nodiscard]] bool IsEmpty() const { return m_strBytes.empty(); }
    // The text as UTF-16; bytes that are not well-formed UTF-8 become U+FFFD each.
    [[nodiscard]] std::u16string GetUtf16() const;

    friend bool operator==(const LNString&, const LNString&) = default;

private:
    std::string m_strBytes;
};

// Character sets LNStringTranslate accepts for its input.
using LNCHARSET = int;
constexpr LNCHARSET LNCHARSET_UNICODE = 0;  // UTF-16, the program's wide text

// Converts wide text to an LNString. nLength is the number of UTF-16 code units to take,
// or -1 for "up to the first NUL" (pszText must then be NUL-terminated). An unpaired
// surrogate becomes U+FFFD. Only LNCHARSET_UNICODE is accepted; any other charset, or a
// null pszText or pOut, leaves *pOut unchanged and fails.
[[nodiscard]] LNSTATUS LNStringTranslate(const char16_t* pszText, LNCHARSET nCharset,
                                         LNString* pOut, int64_t nLength = -1);
[[nodiscard]] LNSTATUS LNStringTranslate(std::u16string_view strText, LNCHARSET nCharset,
                                         LNString* pOut);
