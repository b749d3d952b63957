#pragma once
// The program's "ANSI code page": the charset that message bytes which are not UTF-8
// are read in when nothing better is known. Windows-1252 unless changed at start-up.

#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultAnsiCodePage = "windows-1252";

// Changes the setting for the whole process. Returns false, leaving the setting as it
// was, when the label names no charset the converter can decode or names a charset
// that is not a single- or multi-byte ANSI code page (UTF-16 is refused). Meant for
// start-up, before worker threads read text.
[[nodiscard]] bool SetAnsiCodePage(std::string_view label);

// The label last set (normalised: trimmed and lower case).
[[nodiscard]] std::string GetAnsiCodePage();

// Converts every byte (NUL bytes included) from the ANSI code page. Never fails.
[[nodiscard]] std::u16string AnsiToUtf16(std::string_view bytes);
