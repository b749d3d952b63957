// Character classes of the MIME parsers: a fixed table over 0x00-0x7F; bytes
// 0x80-0xFF belong to no class except "token character".
#pragma once

#include "platform/ascii_case.h"

#include <array>
#include <cstdint>
#include <string_view>

// The classes are bits of one table entry: a byte may be in several.
constexpr std::uint8_t kMimeCharSpace = 1;     // SP, HT, LF, VT, FF, CR
constexpr std::uint8_t kMimeCharSpecial = 2;   // " ( ) , . : ; < = > [ \ ] @
constexpr std::uint8_t kMimeCharToken = 4;     // 0x21-0x7F that is not a special, and every byte 0x80-0xFF
constexpr std::uint8_t kMimeCharHexDigit = 8;  // 0-9 and upper-case A-F only
constexpr std::uint8_t kMimeCharAlnum = 16;    // A-Z a-z 0-9

constexpr std::array<std::uint8_t, 256> BuildMimeCharTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 0x09; c <= 0x0D; ++c) table[c] |= kMimeCharSpace;
    table[0x20] |= kMimeCharSpace;
    for (char c : {'"', '(', ')', ',', '.', ':', ';', '<', '=', '>', '[', '\\', ']', '@'})
        table[static_cast<unsigned char>(c)] |= kMimeCharSpecial;
    for (int c = 0x21; c <= 0x7F; ++c)
        if (!(table[c] & kMimeCharSpecial)) table[c] |= kMimeCharToken;
    for (int c = 0x80; c <= 0xFF; ++c) table[c] |= kMimeCharToken;
    for (int c = '0'; c <= '9'; ++c) table[c] |= kMimeCharHexDigit | kMimeCharAlnum;
    for (int c = 'A'; c <= 'F'; ++c) table[c] |= kMimeCharHexDigit;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kMimeCharAlnum;
    for (int c = 'a'; c <= 'z'; ++c) table[c] |= kMimeCharAlnum;
    return table;
}

inline constexpr std::array<std::uint8_t, 256> kMimeCharTable = BuildMimeCharTable();

inline constexpr bool IsMimeClass(char c, std::uint8_t nClass)
{
    return (kMimeCharTable[static_cast<unsigned char>(c)] & nClass) != 0;
}
inline constexpr bool IsMimeSpace(char c) { return IsMimeClass(c, kMimeCharSpace); }
inline constexpr bool IsMimeSpecial(char c) { return IsMimeClass(c, kMimeCharSpecial); }
inline constexpr bool IsMimeToken(char c) { return IsMimeClass(c, kMimeCharToken); }
inline constexpr bool IsMimeHexDigit(char c) { return IsMimeClass(c, kMimeCharHexDigit); }
inline constexpr bool IsMimeAlnum(char c) { return IsMimeClass(c, kMimeCharAlnum); }

// ASCII-only helpers shared by the parsers; no locale is consulted. Case is folded
// by platform/ascii_case.h (ToLowerAscii, EqualsNoCase, StartsWithNoCase).
std::string_view TrimMimeSpace(std::string_view text);             // white space, CR LF included, at both ends

// Byte searches that never read at or past end; null when the text is not wholly inside.
const char* FindMimeBytes(const char* from, const char* end, std::string_view text);
const char* FindMimeCrLf(const char* from, const char* end);
