// Case in ASCII letters only: how protocol words, charset labels, media types, item
// names and file name suffixes are compared. Bytes outside A-Z and a-z (UTF-8 and
// other encodings' bytes included) are left as they are, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

[[nodiscard]] constexpr char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A UTF-16 unit's ASCII letter in lower case; any other unit is returned unchanged.
[[nodiscard]] constexpr char16_t ToLowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

[[nodiscard]] inline std::string ToLowerAscii(std::string_view text)
{
    std::string strLower(text);
    for (char& c : strLower)
        c = ToLowerAscii(c);
    return strLower;
}

// Whole strings equal once their ASCII letters are folded.
[[nodiscard]] constexpr bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

[[nodiscard]] constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

[[nodiscard]] constexpr bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}
