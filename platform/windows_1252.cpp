/*
 * Decodes Windows-1252 bytes to UTF-16, one unit per byte. Only 0x80 to 0x9F go through the
 * 32-entry table; every other byte keeps its value as the code point.
 */
#include "platform/windows_1252.h"

namespace {

// 0x80 to 0x9F; every other byte is the code point of the same value.
constexpr char16_t kHighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Windows1252ToUtf16Unit(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControlRange[byte - 0x80];
    return char16_t(byte);
}

void AppendWindows1252AsUtf16(std::string_view bytes, std::u16string& out)
{
    const size_t nStart = out.size();
    out.resize(nStart + bytes.size());
    char16_t* pOut = out.data() + nStart;
    // The string is sized before the loop, so each byte is written in place with no reallocation.
    for (const char c : bytes)
        *pOut++ = Windows1252ToUtf16Unit(static_cast<unsigned char>(c));
}

std::u16string Windows1252ToUtf16(std::string_view bytes)
{
    std::u16string out;
    AppendWindows1252AsUtf16(bytes, out);
    return out;
}
