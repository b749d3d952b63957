/*
 * Picks the charset that non-UTF-8 bytes are read in and converts bytes with it.
 * GetEnvironmentAnsiCodePage tries the override variable first. Failing that, it takes the locale
 * from LC_ALL, LC_CTYPE or LANG and maps it through GetLocaleAnsiCodePage and GetCodePageLabel to
 * a label. FromLabel resolves that label with ResolveCharset, and the constructor decodes probe
 * bytes once to store whether the charset is multi-byte and ASCII compatible. ToUtf16 and
 * DecodeMultiByteStrictly read those stored flags and call DecodeCharset; instances share no
 * state.
 */
#include "platform/ansi_code_page.h"

#include "platform/ascii_case.h"

#include "platform/charset_decoder.h"
#include "platform/windows_1252.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace {

// Only Unknown and the three UTF-16 kinds are refused; every other kind counts as an ANSI charset,
// Utf8 and UsAscii included.
bool IsAnsiCharset(const CResolvedCharset& charset)
{
    switch (charset.Kind) {
    case ECharsetKind::Unknown:
    case ECharsetKind::Utf16:
    case ECharsetKind::Utf16LE:
    case ECharsetKind::Utf16BE:
        return false;
    default:
        return true;
    }
}

// A lead byte followed by a trail byte gives one character only in a multi-byte
// charset; the two leads probe the ranges of the East Asian code pages (0x81 starts
// 932, 936 and 949 characters, 0xB0 those of 950 as well).
bool IsMultiByteCharset(const CResolvedCharset& charset)
{
    // The kinds decoded without iconv are reported as single-byte without any probing.
    if (charset.Kind != ECharsetKind::Iconv)
        return false;
    for (const std::string_view probe : {std::string_view("\x81\xA1"), std::string_view("\xB0\xA1")}) {
        std::u16string out;
        // A single-byte charset turns each probe into two units, so it passes neither test; a
        // multi-byte one must give exactly one unit that is not U+FFFD.
        if (DecodeCharset(probe, charset, out) && out.size() == 1 && out[0] != 0xFFFD)
            return true;
    }
    return false;
}

bool IsAsciiCompatibleCharset(const CResolvedCharset& charset)
{
    // Decodes the bytes 0x00 through 0x7F in one call; each byte i must come back as the single
    // unit i, so byte 0x41 must give u'A'.
    std::string ascii(0x80, '\0');
    for (size_t i = 0; i < ascii.size(); ++i)
        ascii[i] = static_cast<char>(i);
    std::u16string out;
    // A failed decode, or any other number of units than the 128 bytes given, rules ASCII
    // compatibility out.
    if (!DecodeCharset(ascii, charset, out) || out.size() != ascii.size())
        return false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != static_cast<char16_t>(i))
            return false;
    }
    return true;
}

struct CLanguageCodePage {
    std::string_view Language;
    int CodePage;
};

// Looked up by exact match of the lower-cased language part; any language missing here falls to
// 1252, and Chinese is settled before the table is read.
constexpr std::array kLanguageCodePages = {
    CLanguageCodePage{"ja", 932},   CLanguageCodePage{"ko", 949},   CLanguageCodePage{"ru", 1251},
    CLanguageCodePage{"uk", 1251},  CLanguageCodePage{"be", 1251},  CLanguageCodePage{"bg", 1251},
    CLanguageCodePage{"mk", 1251},  CLanguageCodePage{"sr", 1251},  CLanguageCodePage{"pl", 1250},
    CLanguageCodePage{"cs", 1250},  CLanguageCodePage{"sk", 1250},  CLanguageCodePage{"hu", 1250},
    CLanguageCodePage{"hr", 1250},  CLanguageCodePage{"sl", 1250},  CLanguageCodePage{"ro", 1250},
    CLanguageCodePage{"sq", 1250},  CLanguageCodePage{"el", 1253},  CLanguageCodePage{"tr", 1254},
    CLanguageCodePage{"az", 1254},  CLanguageCodePage{"he", 1255},  CLanguageCodePage{"ar", 1256},
    CLanguageCodePage{"fa", 1256},  CLanguageCodePage{"ur", 1256},  CLanguageCodePage{"et", 1257},
    CLanguageCodePage{"lv", 1257},  CLanguageCodePage{"lt", 1257},  CLanguageCodePage{"vi", 1258},
    CLanguageCodePage{"th", 874},
};

const char* GetNonEmptyEnv(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    // An empty value counts as unset, so LC_ALL="" lets LC_CTYPE decide.
    return pszValue && *pszValue ? pszValue : nullptr;
}

// The override's label: a code page number is turned into its label, anything else is
// taken as a label. Empty when it names nothing usable.
std::string GetOverrideLabel(std::string_view value)
{
    int nCodePage = 0;
    // The value counts as a number only when from_chars consumes all of it: "949" gives "cp949",
    // while "949x" or "koi8-r" is normalised and used as a label.
    const auto [pEnd, error] = std::from_chars(value.data(), value.data() + value.size(), nCodePage);
    std::string strLabel = error == std::errc() && pEnd == value.data() + value.size()
                               ? GetCodePageLabel(nCodePage)
                               : NormalizeCharsetLabel(value);
    // A number outside the known code pages gives an empty label; a label resolving to nothing or
    // to UTF-16 is dropped too, so the caller falls back to the locale.
    if (strLabel.empty() || !IsAnsiCharset(ResolveCharset(strLabel)))
        return {};
    return strLabel;
}

} // namespace

int GetLocaleAnsiCodePage(std::string_view locale)
{
    // The language ends at the first '_', '.' or '@': "ko_KR.UTF-8" gives "ko" and so 949, while
    // "C" gives "c" and so 1252.
    const size_t nLanguageEnd = locale.find_first_of("_.@");
    const std::string strLanguage = ToLowerAscii(locale.substr(0, nLanguageEnd));
    if (strLanguage == "zh") {
        std::string strTerritory;
        // A territory is read only when '_' directly follows the language, and it ends at '.' or
        // '@': "zh_TW.Big5" gives "tw" and 950, while "zh" or "zh.UTF-8" gives 1252.
        if (nLanguageEnd != std::string_view::npos && locale[nLanguageEnd] == '_') {
            const std::string_view rest = locale.substr(nLanguageEnd + 1);
            strTerritory = ToLowerAscii(rest.substr(0, rest.find_first_of(".@")));
        }
        if (strTerritory == "cn" || strTerritory == "sg")
            return 936;
        if (strTerritory == "tw" || strTerritory == "hk")
            return 950;
        return 1252;
    }
    for (const CLanguageCodePage& row : kLanguageCodePages) {
        if (row.Language == strLanguage)
            return row.CodePage;
    }
    return 1252;
}

std::string GetCodePageLabel(int nCodePage)
{
    switch (nCodePage) {
    case 874:
        return "windows-874";
    case 932:
        return "windows-31j";
    case 936:
        return "cp936";
    case 949:
        return "cp949";
    case 950:
        return "cp950";
    default:
        break;
    }
    // The nine numbers 1250 to 1258 become "windows-" plus the number, e.g. 1251 gives
    // "windows-1251"; every other number not in the switch gives an empty label.
    if (nCodePage >= 1250 && nCodePage <= 1258)
        return "windows-" + std::to_string(nCodePage);
    return {};
}

std::string GetEnvironmentAnsiCodePage()
{
    if (const char* pszOverride = GetNonEmptyEnv(kAnsiCodePageVariable)) {
        std::string strLabel = GetOverrideLabel(pszOverride);
        if (!strLabel.empty())
            return strLabel;
    }
    const char* pszLocale = GetNonEmptyEnv("LC_ALL");
    if (!pszLocale)
        pszLocale = GetNonEmptyEnv("LC_CTYPE");
    if (!pszLocale)
        pszLocale = GetNonEmptyEnv("LANG");
    // With none of the three variables set, "C" is used, which gives 1252 and "windows-1252".
    return GetCodePageLabel(GetLocaleAnsiCodePage(pszLocale ? pszLocale : "C"));
}

// The flags are derived from m_charset, so they rely on it being declared, and therefore
// initialised, before them; each construction runs up to three probe decodes.
CAnsiCodePage::CAnsiCodePage(CResolvedCharset charset, std::string strLabel)
    : m_charset(std::move(charset)),
      m_strLabel(std::move(strLabel)),
      m_bMultiByte(IsMultiByteCharset(m_charset)),
      m_bAsciiCompatible(IsAsciiCompatibleCharset(m_charset))
{
}

std::optional<CAnsiCodePage> CAnsiCodePage::FromLabel(std::string_view label)
{
    CResolvedCharset charset = ResolveCharset(label);
    if (!IsAnsiCharset(charset))
        return std::nullopt;
    // The stored label is the normalised input, not the iconv name: "EUC-KR " is kept as "euc-kr"
    // while decoding goes through CP949.
    return CAnsiCodePage(std::move(charset), NormalizeCharsetLabel(label));
}

CAnsiCodePage CAnsiCodePage::FromEnvironment()
{
    // a C library without that code page reads in the default one
    return FromLabel(GetEnvironmentAnsiCodePage()).value_or(CAnsiCodePage());
}

std::u16string CAnsiCodePage::ToUtf16(std::string_view bytes) const
{
    // Windows-1252 has its own conversion and needs no DecodeCharset call.
    if (m_charset.Kind == ECharsetKind::Windows1252)
        return Windows1252ToUtf16(bytes);
    // Pure-ASCII input in an ASCII-compatible code page is widened byte by byte, so "abc" becomes
    // u"abc" without a decode.
    if (m_bAsciiCompatible &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(bytes.begin(), bytes.end());
    std::u16string out;
    // When the decoder cannot run, for instance when iconv refuses the name at this point, the
    // bytes are still read as Windows-1252, so ToUtf16 always returns text.
    if (!DecodeCharset(bytes, m_charset, out))
        return Windows1252ToUtf16(bytes);
    return out;
}

bool CAnsiCodePage::DecodeMultiByteStrictly(std::string_view bytes, std::u16string& out) const
{
    // Cleared first so that every false return leaves out empty.
    out.clear();
    if (!m_bMultiByte)
        return false;
    // none of these code pages has a character of its own for U+FFFD, so one in the
    // result marks a byte that belongs to no character
    if (!DecodeCharset(bytes, m_charset, out) || out.find(char16_t(0xFFFD)) != std::u16string::npos) {
        out.clear();
        return false;
    }
    return true;
}
