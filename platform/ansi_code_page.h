#pragma once
// The "ANSI code page": the charset that message bytes which are not UTF-8 are read in
// when nothing better is known. As on the desktop systems our users come from, it
// follows the user's language: the language of the LC_CTYPE locale picks a Windows
// code page (ko → 949, ru → 1251, ...; Windows-1252 for the rest), and the environment
// variable below overrides the locale. A CAnsiCodePage is a value: whoever reads
// messages holds one and hands it down, so two readers in one process may read in two
// code pages.

#include "platform/charset_decoder.h"

#include <optional>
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

// One ANSI code page, resolved once. Immutable after construction; copies are cheap
// enough to keep one per reader, and one may be read by several threads at once.
class CAnsiCodePage {
public:
    // Windows-1252.
    CAnsiCodePage() = default;

    // The code page a label names; no value when it names no charset the converter
    // can decode or a charset that is not a single- or multi-byte ANSI code page
    // (UTF-16 is refused).
    [[nodiscard]] static std::optional<CAnsiCodePage> FromLabel(std::string_view label);

    // The code page GetEnvironmentAnsiCodePage names; Windows-1252 when the C library
    // lacks it.
    [[nodiscard]] static CAnsiCodePage FromEnvironment();

    // The label (normalised: trimmed and lower case).
    [[nodiscard]] const std::string& GetLabel() const { return m_strLabel; }

    // Converts every byte (NUL bytes included) from the code page. Never fails.
    [[nodiscard]] std::u16string ToUtf16(std::string_view bytes) const;

    // True for a multi-byte code page (932, 936, 949, 950 and the like): one where a
    // lead byte and a trail byte make one character.
    [[nodiscard]] bool IsMultiByte() const { return m_bMultiByte; }

    // Converts the bytes only when the code page is a multi-byte one and every byte
    // belongs to one of its characters; false, with out empty, otherwise. Such a clean
    // reading is strong evidence that the text really is in that code page, which a
    // single-byte code page, where every byte is some character, cannot give.
    [[nodiscard]] bool DecodeMultiByteStrictly(std::string_view bytes, std::u16string& out) const;

private:
    CAnsiCodePage(CResolvedCharset charset, std::string strLabel);

    CResolvedCharset m_charset{ECharsetKind::Windows1252, {}};
    std::string m_strLabel{kDefaultAnsiCodePage};
    bool m_bMultiByte = false;
    bool m_bAsciiCompatible = true;  // bytes below 0x80 are ASCII, so ASCII text needs no lookup
};
