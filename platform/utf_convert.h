#pragma once
// UTF-8 and UTF-16 conversions that replace what they cannot convert instead of
// failing, so that the text of any message can be shown and stored: every byte that
// does not start a well-formed UTF-8 sequence becomes one U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

// What a single pass over bytes read as UTF-8 finds.
struct CUtf8Scan {
    bool Valid = true;          // no ill-formed byte anywhere (NUL bytes are well formed)
    bool HasMultiByte = false;  // at least one well-formed sequence of two to four bytes
    int64_t Utf16Units = 0;     // code units Utf8ToUtf16 gives for the same bytes
};

[[nodiscard]] CUtf8Scan ScanUtf8(std::string_view bytes);

// Every byte of the input is converted, NUL bytes included; ill-formed bytes become
// one U+FFFD each.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view bytes);

// Appends the conversion to out (out is not cleared).
void AppendUtf8AsUtf16(std::string_view bytes, std::u16string& out);

// Unpaired surrogates become U+FFFD, so the result is always well-formed UTF-8.
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);

// Appends the UTF-8 form of one code point (surrogate code points become U+FFFD).
void AppendCodePointAsUtf8(char32_t cp, std::string& out);

// The invisible characters that change the layout of the text around them: the line
// and paragraph separators U+2028 and U+2029 and the bidirectional controls U+061C,
// U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069. Text from a message that
// reaches a line of a log or a listing shows them escaped, never acting.
[[nodiscard]] constexpr bool IsLayoutControl(char32_t cp)
{
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x2029) ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}
