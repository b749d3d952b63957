/*
 * Turns a declared charset label into a CResolvedCharset and decodes bytes into UTF-16 with it.
 * NormalizeCharsetLabel trims the label, lower-cases it and cuts off the language part.
 * ResolveCharset then checks a fixed alias table, else asks iconv_open whether the name exists,
 * and retries with '_' turned into '-'. DecodeCharset dispatches on the kind: Windows-1252,
 * US-ASCII, UTF-8 and UTF-16 are decoded in this program, and other charsets through an iconv
 * converter opened for each call that writes UTF-16LE into a fixed buffer. Bad input becomes
 * U+FFFD, and nothing is kept between calls.
 */
#include "platform/charset_decoder.h"

#include "platform/ascii_case.h"

#include "platform/utf_convert.h"
#include "platform/windows_1252.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <type_traits>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Closes the iconv handle whenever its owner leaves scope, covering every return of
// DecodeWithIconv and the probe in ResolveNormalizedName.
struct CIconvCloser {
    void operator()(void* pHandle) const { iconv_close(static_cast<iconv_t>(pHandle)); }
};
using CIconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, CIconvCloser>;

CIconvHandle OpenDecoder(const std::string& name)
{
    // Output is UTF-16LE, which is why AppendUtf16 later reads it with bBigEndian false;
    // iconv_open reports failure as (iconv_t)-1, not null.
    const iconv_t handle = iconv_open("UTF-16LE", name.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        return CIconvHandle();
    return CIconvHandle(handle);
}

// IconvName is empty for the kinds decoded here and names the iconv charset for Iconv rows.
struct CLabelAlias {
    std::string_view Label;
    ECharsetKind Kind;
    std::string_view IconvName;
};

// Labels whose browser meaning differs from the C library's, or that the C library
// does not know. Everything else is handed to iconv under its own name.
constexpr std::array kAliases = {
    CLabelAlias{"ansi_x3.4-1968", ECharsetKind::UsAscii, {}},
    CLabelAlias{"ascii", ECharsetKind::UsAscii, {}},
    CLabelAlias{"cp1252", ECharsetKind::Windows1252, {}},
    CLabelAlias{"cp367", ECharsetKind::UsAscii, {}},
    CLabelAlias{"cp819", ECharsetKind::Windows1252, {}},
    CLabelAlias{"csascii", ECharsetKind::UsAscii, {}},
    CLabelAlias{"csisolatin1", ECharsetKind::Windows1252, {}},
    CLabelAlias{"ibm367", ECharsetKind::UsAscii, {}},
    CLabelAlias{"ibm819", ECharsetKind::Windows1252, {}},
    CLabelAlias{"iso-8859-1", ECharsetKind::Windows1252, {}},
    CLabelAlias{"iso-ir-100", ECharsetKind::Windows1252, {}},
    CLabelAlias{"iso-ir-6", ECharsetKind::UsAscii, {}},
    CLabelAlias{"iso646-us", ECharsetKind::UsAscii, {}},
    CLabelAlias{"iso8859-1", ECharsetKind::Windows1252, {}},
    CLabelAlias{"iso88591", ECharsetKind::Windows1252, {}},
    CLabelAlias{"iso_8859-1", ECharsetKind::Windows1252, {}},
    CLabelAlias{"iso_8859-1:1987", ECharsetKind::Windows1252, {}},
    CLabelAlias{"l1", ECharsetKind::Windows1252, {}},
    CLabelAlias{"latin1", ECharsetKind::Windows1252, {}},
    CLabelAlias{"us", ECharsetKind::UsAscii, {}},
    CLabelAlias{"us-ascii", ECharsetKind::UsAscii, {}},
    CLabelAlias{"windows-1252", ECharsetKind::Windows1252, {}},
    CLabelAlias{"x-cp1252", ECharsetKind::Windows1252, {}},
    CLabelAlias{"unicode-1-1-utf-8", ECharsetKind::Utf8, {}},
    CLabelAlias{"utf-8", ECharsetKind::Utf8, {}},
    CLabelAlias{"utf8", ECharsetKind::Utf8, {}},
    CLabelAlias{"x-unicode20utf8", ECharsetKind::Utf8, {}},
    CLabelAlias{"ucs-2", ECharsetKind::Utf16LE, {}},
    CLabelAlias{"unicode", ECharsetKind::Utf16, {}},
    CLabelAlias{"utf-16", ECharsetKind::Utf16, {}},
    CLabelAlias{"utf-16be", ECharsetKind::Utf16BE, {}},
    CLabelAlias{"utf-16le", ECharsetKind::Utf16LE, {}},
    CLabelAlias{"utf16", ECharsetKind::Utf16, {}},
    // Supersets that mailers use under the older names: every label of a row of the
    // browsers' encoding table decodes as that row's charset, whichever spelling a
    // mailer chose.
    CLabelAlias{"cseuckr", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"csksc56011987", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"euc-kr", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"iso-ir-149", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"korean", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"ks_c_5601-1987", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"ks_c_5601-1989", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"ksc5601", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"ksc_5601", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"windows-949", ECharsetKind::Iconv, "CP949"},
    CLabelAlias{"chinese", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"csgb2312", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"csiso58gb231280", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gb2312", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gb_2312", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gb_2312-80", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gbk", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"iso-ir-58", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"x-gbk", ECharsetKind::Iconv, "GB18030"},
    CLabelAlias{"big5", ECharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"cn-big5", ECharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"csbig5", ECharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"x-x-big5", ECharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"csisolatin5", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso-8859-9", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso-ir-148", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso8859-9", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso88599", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso_8859-9", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso_8859-9:1989", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"l5", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"latin5", ECharsetKind::Iconv, "CP1254"},
    CLabelAlias{"dos-874", ECharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"iso-8859-11", ECharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"iso8859-11", ECharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"iso885911", ECharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"tis-620", ECharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"csshiftjis", ECharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"ms932", ECharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"ms_kanji", ECharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"shift-jis", ECharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"shift_jis", ECharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"sjis", ECharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"x-sjis", ECharsetKind::Iconv, "WINDOWS-31J"},
};

bool IsMimeWhiteSpace(char c)
{
    // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Only names made of these reach iconv_open: the C library gives '/' and ',' a meaning
// of their own ("//TRANSLIT", "//IGNORE").
bool IsPlainCharsetName(std::string_view name)
{
    // Empty names and names over 40 bytes are refused; upper-case letters never pass, so only
    // normalised names can qualify.
    if (name.empty() || name.size() > 40)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':' || c == '(' || c == ')' || c == '+';
    });
}

void AppendUtf16(std::string_view bytes, bool bBigEndian, std::u16string& out)
{
    // One unit per two bytes, plus one for a possible odd last byte.
    out.reserve(out.size() + bytes.size() / 2 + 1);
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 0x41 0x00 give U+0041 read little-endian and U+4100 read big-endian.
        out.push_back(bBigEndian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0));
    }
    // An odd last byte cannot make a unit and becomes one U+FFFD.
    if (i < bytes.size())
        out.push_back(kReplacement);
}

// A surrogate that is not half of a pair is replaced, so the text is well formed.
void ReplaceUnpairedSurrogates(std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by a low one is kept, and the pair is stepped over; with D83D
        // 0041 only the D83D becomes U+FFFD, and any low surrogate reached here had no high one
        // before it.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            else
                text[i] = kReplacement;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            text[i] = kReplacement;
        }
    }
}

void DecodeUtf16(std::string_view bytes, ECharsetKind kind, std::u16string& out)
{
    // Utf16 without a byte-order mark stays little-endian, because bBigEndian starts false for it.
    bool bBigEndian = kind == ECharsetKind::Utf16BE;
    const bool bLeMark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool bBeMark = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    // For Utf16 the mark picks the order and is dropped. For LE or BE only a matching mark is
    // dropped, so Utf16LE input FE FF decodes to U+FFFE.
    if (kind == ECharsetKind::Utf16 && (bLeMark || bBeMark)) {
        bBigEndian = bBeMark;
        bytes.remove_prefix(2);
    } else if ((kind == ECharsetKind::Utf16LE && bLeMark) ||
               (kind == ECharsetKind::Utf16BE && bBeMark)) {
        bytes.remove_prefix(2);
    }
    AppendUtf16(bytes, bBigEndian, out);
    ReplaceUnpairedSurrogates(out);
}

bool DecodeWithIconv(std::string_view bytes, const std::string& name, std::u16string& out)
{
    // A fresh converter per call means no shift state leaks between calls, and calls on several
    // threads share nothing.
    const CIconvHandle handle = OpenDecoder(name);
    if (!handle)
        return false;
    const auto cd = static_cast<iconv_t>(handle.get());
    // Reserves one unit per input byte, the count a single-byte charset produces.
    out.reserve(bytes.size());

    // Output goes through this 8192-byte buffer, which is flushed after every iconv call, so input
    // of any length uses fixed space.
    std::array<char, 8192> chunk{};
    // iconv's signature takes a non-const input pointer, although it only reads through it.
    char* pIn = const_cast<char*>(bytes.data());
    size_t nInLeft = bytes.size();
    auto flush = [&](char* pOutEnd) {
        AppendUtf16(std::string_view(chunk.data(), size_t(pOutEnd - chunk.data())), false, out);
    };
    bool bFinishing = false;
    for (;;) {
        char* pOut = chunk.data();
        size_t nOutLeft = chunk.size();
        const size_t nResult = bFinishing ? iconv(cd, nullptr, nullptr, &pOut, &nOutLeft)
                                          : iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
        // Saved before flush, so the checks below see iconv's error and not one left behind while
        // appending.
        const int nError = errno;
        // Whatever iconv wrote before stopping is appended first, so text before a bad byte is
        // kept.
        flush(pOut);
        // After the first success a second pass with null input lets iconv write any closing shift
        // sequence; success on that pass ends the loop.
        if (nResult != size_t(-1)) {
            if (bFinishing)
                break;
            bFinishing = true;  // lets a stateful charset return to its initial state
            continue;
        }
        // The buffer filled up and has just been flushed, so iconv is called again where it
        // stopped; this holds in the closing pass too.
        if (nError == E2BIG)
            continue;
        // Any other error in the closing pass ends decoding without a replacement.
        if (bFinishing)
            break;
        // One U+FFFD per failing position; after EILSEQ exactly one byte is skipped and decoding
        // resumes, so each following byte that still fails adds another U+FFFD.
        out.push_back(kReplacement);
        if (nError == EILSEQ && nInLeft > 0) {
            ++pIn;
            --nInLeft;
            continue;
        }
        break;  // EINVAL: the input ends inside a character
    }
    // Makes sure the result holds no lone surrogate, whatever iconv wrote.
    ReplaceUnpairedSurrogates(out);
    return true;
}

} // namespace

std::string NormalizeCharsetLabel(std::string_view label)
{
    // Everything from the first '*' is cut before trimming, so " UTF-8 *en" becomes "utf-8".
    const size_t nStar = label.find('*');
    if (nStar != std::string_view::npos)
        label = label.substr(0, nStar);
    while (!label.empty() && IsMimeWhiteSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && IsMimeWhiteSpace(label.back()))
        label.remove_suffix(1);
    return ToLowerAscii(label);
}

namespace {

CResolvedCharset ResolveNormalizedName(const std::string& name)
{
    // The alias table is searched before iconv, so "iso-8859-1" resolves to Windows1252 and
    // "euc-kr" to CP949, even though iconv knows both names.
    for (const CLabelAlias& alias : kAliases) {
        if (alias.Label == name)
            return {alias.Kind, std::string(alias.IconvName)};
    }
    // The temporary handle is closed at once; it only proves the C library has the name. An empty
    // name fails here and gives Unknown.
    if (!IsPlainCharsetName(name) || !OpenDecoder(name))
        return {};
    return {ECharsetKind::Iconv, name};
}

} // namespace

CResolvedCharset ResolveCharset(std::string_view label)
{
    std::string name = NormalizeCharsetLabel(label);
    CResolvedCharset charset = ResolveNormalizedName(name);
    // Mailers write "koi8_r" or "iso_8859_2" where the registered name has hyphens.
    if (charset.Kind == ECharsetKind::Unknown && name.find('_') != std::string::npos) {
        std::replace(name.begin(), name.end(), '_', '-');
        charset = ResolveNormalizedName(name);
    }
    return charset;
}

bool DecodeCharset(std::string_view bytes, const CResolvedCharset& charset, std::u16string& out)
{
    // Cleared first so that Unknown and a failed iconv open both leave out empty.
    out.clear();
    switch (charset.Kind) {
    case ECharsetKind::Unknown:
        return false;
    case ECharsetKind::Windows1252:
    // US-ASCII labels use the Windows-1252 table, so bytes from 0x80 up become Windows-1252
    // characters instead of U+FFFD.
    case ECharsetKind::UsAscii:
        AppendWindows1252AsUtf16(bytes, out);
        return true;
    case ECharsetKind::Utf8:
        AppendUtf8AsUtf16(bytes, out);
        return true;
    case ECharsetKind::Utf16:
    case ECharsetKind::Utf16LE:
    case ECharsetKind::Utf16BE:
        DecodeUtf16(bytes, charset.Kind, out);
        return true;
    case ECharsetKind::Iconv:
        // DecodeWithIconv returns false only when the converter cannot be opened at the time of
        // the call.
        if (DecodeWithIconv(bytes, charset.IconvName, out))
            return true;
        out.clear();
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool DecodeCharset(std::string_view bytes, std::string_view label, std::u16string& out)
{
    // The label is resolved again on every call, with an iconv_open probe for names not in the
    // alias table; a caller decoding often can resolve once and pass the CResolvedCharset.
    return DecodeCharset(bytes, ResolveCharset(label), out);
}
