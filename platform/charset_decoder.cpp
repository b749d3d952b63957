#include "platform/charset_decoder.h"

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

struct CIconvCloser {
    void operator()(void* pHandle) const { iconv_close(static_cast<iconv_t>(pHandle)); }
};
using CIconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, CIconvCloser>;

CIconvHandle OpenDecoder(const std::string& name)
{
    const iconv_t handle = iconv_open("UTF-16LE", name.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        return CIconvHandle();
    return CIconvHandle(handle);
}

struct CLabelAlias {
    std::string_view Label;
    CharsetKind Kind;
    std::string_view IconvName;
};

// Labels whose browser meaning differs from the C library's, or that the C library
// does not know. Everything else is handed to iconv under its own name.
constexpr std::array kAliases = {
    CLabelAlias{"ansi_x3.4-1968", CharsetKind::UsAscii, {}},
    CLabelAlias{"ascii", CharsetKind::UsAscii, {}},
    CLabelAlias{"cp1252", CharsetKind::Windows1252, {}},
    CLabelAlias{"cp367", CharsetKind::UsAscii, {}},
    CLabelAlias{"cp819", CharsetKind::Windows1252, {}},
    CLabelAlias{"csascii", CharsetKind::UsAscii, {}},
    CLabelAlias{"csisolatin1", CharsetKind::Windows1252, {}},
    CLabelAlias{"ibm367", CharsetKind::UsAscii, {}},
    CLabelAlias{"ibm819", CharsetKind::Windows1252, {}},
    CLabelAlias{"iso-8859-1", CharsetKind::Windows1252, {}},
    CLabelAlias{"iso-ir-100", CharsetKind::Windows1252, {}},
    CLabelAlias{"iso-ir-6", CharsetKind::UsAscii, {}},
    CLabelAlias{"iso646-us", CharsetKind::UsAscii, {}},
    CLabelAlias{"iso8859-1", CharsetKind::Windows1252, {}},
    CLabelAlias{"iso88591", CharsetKind::Windows1252, {}},
    CLabelAlias{"iso_8859-1", CharsetKind::Windows1252, {}},
    CLabelAlias{"iso_8859-1:1987", CharsetKind::Windows1252, {}},
    CLabelAlias{"l1", CharsetKind::Windows1252, {}},
    CLabelAlias{"latin1", CharsetKind::Windows1252, {}},
    CLabelAlias{"us", CharsetKind::UsAscii, {}},
    CLabelAlias{"us-ascii", CharsetKind::UsAscii, {}},
    CLabelAlias{"windows-1252", CharsetKind::Windows1252, {}},
    CLabelAlias{"x-cp1252", CharsetKind::Windows1252, {}},
    CLabelAlias{"unicode-1-1-utf-8", CharsetKind::Utf8, {}},
    CLabelAlias{"utf-8", CharsetKind::Utf8, {}},
    CLabelAlias{"utf8", CharsetKind::Utf8, {}},
    CLabelAlias{"x-unicode20utf8", CharsetKind::Utf8, {}},
    CLabelAlias{"ucs-2", CharsetKind::Utf16LE, {}},
    CLabelAlias{"unicode", CharsetKind::Utf16, {}},
    CLabelAlias{"utf-16", CharsetKind::Utf16, {}},
    CLabelAlias{"utf-16be", CharsetKind::Utf16BE, {}},
    CLabelAlias{"utf-16le", CharsetKind::Utf16LE, {}},
    CLabelAlias{"utf16", CharsetKind::Utf16, {}},
    // Supersets that mailers use under the older names: every label of a row of the
    // browsers' encoding table decodes as that row's charset, whichever spelling a
    // mailer chose.
    CLabelAlias{"cseuckr", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"csksc56011987", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"euc-kr", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"iso-ir-149", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"korean", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"ks_c_5601-1987", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"ks_c_5601-1989", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"ksc5601", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"ksc_5601", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"windows-949", CharsetKind::Iconv, "CP949"},
    CLabelAlias{"chinese", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"csgb2312", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"csiso58gb231280", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gb2312", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gb_2312", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gb_2312-80", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"gbk", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"iso-ir-58", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"x-gbk", CharsetKind::Iconv, "GB18030"},
    CLabelAlias{"big5", CharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"cn-big5", CharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"csbig5", CharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"x-x-big5", CharsetKind::Iconv, "BIG5-HKSCS"},
    CLabelAlias{"csisolatin5", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso-8859-9", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso-ir-148", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso8859-9", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso88599", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso_8859-9", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"iso_8859-9:1989", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"l5", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"latin5", CharsetKind::Iconv, "CP1254"},
    CLabelAlias{"dos-874", CharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"iso-8859-11", CharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"iso8859-11", CharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"iso885911", CharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"tis-620", CharsetKind::Iconv, "WINDOWS-874"},
    CLabelAlias{"csshiftjis", CharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"ms932", CharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"ms_kanji", CharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"shift-jis", CharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"shift_jis", CharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"sjis", CharsetKind::Iconv, "WINDOWS-31J"},
    CLabelAlias{"x-sjis", CharsetKind::Iconv, "WINDOWS-31J"},
};

bool IsMimeWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Only names made of these reach iconv_open: the C library gives '/' and ',' a meaning
// of their own ("//TRANSLIT", "//IGNORE").
bool IsPlainCharsetName(std::string_view name)
{
    if (name.empty() || name.size() > 40)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':' || c == '(' || c == ')' || c == '+';
    });
}

void AppendUtf16(std::string_view bytes, bool bBigEndian, std::u16string& out)
{
    out.reserve(out.size() + bytes.size() / 2 + 1);
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(bBigEndian ? char16_t((b0 << 8) | b1) : char16_t((b1 << 8) | b0));
    }
    if (i < bytes.size())
        out.push_back(kReplacement);
}

// A surrogate that is not half of a pair is replaced, so the text is well formed.
void ReplaceUnpairedSurrogates(std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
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

void DecodeUtf16(std::string_view bytes, CharsetKind kind, std::u16string& out)
{
    bool bBigEndian = kind == CharsetKind::Utf16BE;
    const bool bLeMark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool bBeMark = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (kind == CharsetKind::Utf16 && (bLeMark || bBeMark)) {
        bBigEndian = bBeMark;
        bytes.remove_prefix(2);
    } else if ((kind == CharsetKind::Utf16LE && bLeMark) ||
               (kind == CharsetKind::Utf16BE && bBeMark)) {
        bytes.remove_prefix(2);
    }
    AppendUtf16(bytes, bBigEndian, out);
    ReplaceUnpairedSurrogates(out);
}

bool DecodeWithIconv(std::string_view bytes, const std::string& name, std::u16string& out)
{
    const CIconvHandle handle = OpenDecoder(name);
    if (!handle)
        return false;
    const auto cd = static_cast<iconv_t>(handle.get());
    out.reserve(bytes.size());

    std::array<char, 8192> chunk{};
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
        const int nError = errno;
        flush(pOut);
        if (nResult != size_t(-1)) {
            if (bFinishing)
                break;
            bFinishing = true;  // lets a stateful charset return to its initial state
            continue;
        }
        if (nError == E2BIG)
            continue;
        if (bFinishing)
            break;
        out.push_back(kReplacement);
        if (nError == EILSEQ && nInLeft > 0) {
            ++pIn;
            --nInLeft;
            continue;
        }
        break;  // EINVAL: the input ends inside a character
    }
    ReplaceUnpairedSurrogates(out);
    return true;
}

} // namespace

std::string NormalizeCharsetLabel(std::string_view label)
{
    const size_t nStar = label.find('*');
    if (nStar != std::string_view::npos)
        label = label.substr(0, nStar);
    while (!label.empty() && IsMimeWhiteSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && IsMimeWhiteSpace(label.back()))
        label.remove_suffix(1);
    std::string result(label);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

namespace {

CResolvedCharset ResolveNormalizedName(const std::string& name)
{
    for (const CLabelAlias& alias : kAliases) {
        if (alias.Label == name)
            return {alias.Kind, std::string(alias.IconvName)};
    }
    if (!IsPlainCharsetName(name) || !OpenDecoder(name))
        return {};
    return {CharsetKind::Iconv, name};
}

} // namespace

CResolvedCharset ResolveCharset(std::string_view label)
{
    std::string name = NormalizeCharsetLabel(label);
    CResolvedCharset charset = ResolveNormalizedName(name);
    // Mailers write "koi8_r" or "iso_8859_2" where the registered name has hyphens.
    if (charset.Kind == CharsetKind::Unknown && name.find('_') != std::string::npos) {
        std::replace(name.begin(), name.end(), '_', '-');
        charset = ResolveNormalizedName(name);
    }
    return charset;
}

bool DecodeCharset(std::string_view bytes, const CResolvedCharset& charset, std::u16string& out)
{
    out.clear();
    switch (charset.Kind) {
    case CharsetKind::Unknown:
        return false;
    case CharsetKind::Windows1252:
    case CharsetKind::UsAscii:
        AppendWindows1252AsUtf16(bytes, out);
        return true;
    case CharsetKind::Utf8:
        AppendUtf8AsUtf16(bytes, out);
        return true;
    case CharsetKind::Utf16:
    case CharsetKind::Utf16LE:
    case CharsetKind::Utf16BE:
        DecodeUtf16(bytes, charset.Kind, out);
        return true;
    case CharsetKind::Iconv:
        if (DecodeWithIconv(bytes, charset.IconvName, out))
            return true;
        out.clear();
        return false;
    }
    return false;
}

bool DecodeCharset(std::string_view bytes, std::string_view label, std::u16string& out)
{
    return DecodeCharset(bytes, ResolveCharset(label), out);
}
