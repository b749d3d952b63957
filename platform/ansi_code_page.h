#pragma once
// The program's "ANSI code page": the charset that message bytes which are not UTF-8
// are read in when nothing better is known. As on the desktop systems our users come
// from, it follows the user's language: the language of the LC_CTYPE locale picks a
// Windows code page (ko → 949, ru → 1251, ...; Windows-1252 for the rest). The
// environment variable below overrides the locale, and SetAnsiCodePage overrides both.

#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultAnsiCodePage = "windows-1252";

// Names the ANSI code page whatever the locale says: a Windows code page number
// ("949") or a charset label ("koi8-r"). Empty, unset or unusable: the locale decides.
inline constexpr const char* kAnsiCodePageVariable = "ORVANE_ANSI_CODE_PAGE";

// The Windows ANSI code page of a locale name as LC_CTYPE is written ("ko_KR.UTF-8",
// "zh_TW", "sr_RS@latin", "C"): chosen by its language, and for Chinese by its
// territory; 1252 for every language without a code page of its own.
[[nodiscard]] int GetLocaleAnsiCodePage(std::string_view locale);

// The charset label of a Windows ANSI code page number ("cp949", "windows-1251");
// empty for a number that names none.
[[nodiscard]] std::string GetCodePageLabel(int nCodePage);

// The label the environment asks for: kAnsiCodePageVariable when it names a usable
// charset, else the code page of the locale (LC_ALL, LC_CTYPE, LANG: the first that is
// set and not empty, as the C library reads them).
[[nodiscard]] std::string GetEnvironmentAnsiCodePage();

// Sets the ANSI code page from GetEnvironmentAnsiCodePage. This happens by itself at
// the first use of the code page; call it again only after changing the environment.
void SetAnsiCodePageFromEnvironment();

// Changes the setting for the whole process. Returns false, leaving the setting as it
// was, when the label names no charset the converter can decode or names a charset
// that is not a single- or multi-byte ANSI code page (UTF-16 is refused). Meant for
// start-up, before worker threads read text.
[[nodiscard]] bool SetAnsiCodePage(std::string_view label);

// The label last set (normalised: trimmed and lower case).
[[nodiscard]] std::string GetAnsiCodePage();

// Converts every byte (NUL bytes included) from the ANSI code page. Never fails.
[[nodiscard]] std::u16string AnsiToUtf16(std::string_view bytes);

// True when the ANSI code page is a multi-byte one (932, 936, 949, 950 and the like):
// one where a lead byte and a trail byte make one character.
[[nodiscard]] bool IsAnsiCodePageMultiByte();

// Converts the bytes from the ANSI code page only when it is a multi-byte one and
// every byte belongs to one of its characters; false, with out empty, otherwise. Such
// a clean reading is strong evidence that the text really is in that code page, which
// a single-byte code page, where every byte is some character, cannot give.
[[nodiscard]] bool DecodeAnsiMultiByteStrictly(std::string_view bytes, std::u16string& out);
