/*
 * Writes UTF-8 text as XML. DecodeUtf8At is the one decoder: IsWellFormedUtf8 and
 * IsXmlAttributeSafe use it to check input, and AppendXmlCharacterData uses it to find characters
 * XML cannot hold. Character data is copied in runs with one append each, and a run is broken only
 * by an escape or a <nonxmlchar/>. The attribute and CDATA writers work byte by byte and do no
 * checking of their own.
 */
#include "notes/dxl/dxl_xml.h"

#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Decodes the UTF-8 sequence at bytes[nPos]; returns its length, 0 when ill-formed.
size_t DecodeUtf8At(std::string_view bytes, size_t nPos, char32_t* pCp)
{
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char b0 = byteAt(nPos);
    if (b0 < 0x80) {
        *pCp = b0;
        return 1;
    }
    size_t nLength = 0;
    char32_t cp = 0;
    // nMin rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    char32_t nMin = 0;
    if ((b0 & 0xE0) == 0xC0) {
        nLength = 2, cp = b0 & 0x1F, nMin = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        nLength = 3, cp = b0 & 0x0F, nMin = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        nLength = 4, cp = b0 & 0x07, nMin = 0x10000;
    } else {
        return 0;
    }
    if (nPos + nLength > bytes.size())
        return 0;
    for (size_t i = 1; i < nLength; ++i) {
        const unsigned char b = byteAt(nPos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        // E2 82 AC: cp goes from 0x2 to 0x82 and then to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Values past 0x10FFFF (such as F4 90 80 80) and UTF-16 surrogates are not characters.
    if (cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *pCp = cp;
    return nLength;
}

void AppendNonXmlChar(std::string& out, char32_t cp)
{
    std::string strHex;
    // Digits are written most significant first and padded to at least two: 0x1 gives "01", 0xFFFE
    // gives "FFFE", 0 gives "00".
    for (char32_t n = cp; n != 0 || strHex.size() < 2; n >>= 4)
        strHex.insert(strHex.begin(), kHexDigits[n & 0x0F]);
    out += "<nonxmlchar value='";
    out += strHex;
    out += "'/>";
}

} // namespace

bool IsXmlChar(char32_t cp)
{
    if (cp < 0x20)
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    // The ranges leave out surrogates, U+FFFE and U+FFFF.
    return (cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t nLength = DecodeUtf8At(bytes, i, &cp);
        if (nLength == 0)
            return false;
        i += nLength;
    }
    return true;
}

bool IsXmlAttributeSafe(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t nLength = DecodeUtf8At(utf8, i, &cp);
        if (nLength == 0 || !IsXmlChar(cp))
            return false;
        i += nLength;
    }
    return true;
}

void AppendXmlCharacterData(std::string& out, std::string_view utf8)
{
    size_t nPlain = 0;  // start of the run of bytes copied as they are
    const auto flush = [&](size_t nEnd) { out.append(utf8.data() + nPlain, nEnd - nPlain); };
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x80) {
            char32_t cp = 0;
            size_t nLength = DecodeUtf8At(utf8, i, &cp);
            if (nLength == 0)
                nLength = 1;  // callers check well-formedness first; never split a file over it
            else if (!IsXmlChar(cp)) {
                flush(i);
                AppendNonXmlChar(out, cp);
                nPlain = i + nLength;
            }
            i += nLength;
            continue;
        }
        const char* pszEscape = nullptr;
        switch (b) {
        case '&': pszEscape = "&amp;"; break;
        case '<': pszEscape = "&lt;"; break;
        case '>': pszEscape = "&gt;"; break;
        // Tab and line feed stay literal because they are XML characters that character data keeps
        // as they are.
        case '\r': pszEscape = "&#xD;"; break;
        default: break;
        }
        if (pszEscape) {
            flush(i);
            out += pszEscape;
            nPlain = i + 1;
        } else if (!IsXmlChar(b)) {
            flush(i);
            AppendNonXmlChar(out, b);
            nPlain = i + 1;
        }
        ++i;
    }
    flush(utf8.size());
}

void AppendXmlAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "='";
    // Only ASCII bytes are escaped; multi-byte UTF-8 passes through unchanged, which relies on the
    // caller having checked IsXmlAttributeSafe.
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#x9;"; break;
        case '\n': out += "&#xA;"; break;
        case '\r': out += "&#xD;"; break;
        default: out += c; break;
        }
    }
    out += '\'';
}

void AppendXmlCData(std::string& out, std::string_view text)
{
    out += "<![CDATA[";
    // "a]]>b" gives "<![CDATA[a]]]]><![CDATA[>b]]>".
    for (size_t nAt = text.find("]]>"); nAt != std::string_view::npos; nAt = text.find("]]>")) {
        // "]]" ends this section and ">" starts the next, so no section holds "]]>"
        out.append(text.substr(0, nAt + 2));
        out += "]]><![CDATA[";
        text.remove_prefix(nAt + 2);
    }
    out.append(text);
    out += "]]>";
}
