#pragma once
// Windows-1252, the default ANSI code page of the program. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code points of the same
// value, as the Windows converter does, so every byte has a character and the
// conversion never fails.

#include <string>
#include <string_view>

[[nodiscard]] char16_t Windows1252ToUtf16Unit(unsigned char byte);

// Appends one UTF-16 unit per input byte, NUL bytes included.
void AppendWindows1252AsUtf16(std::string_view bytes, std::u16string& out);

[[nodiscard]] std::u16string Windows1252ToUtf16(std::string_view bytes);
