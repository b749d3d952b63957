/*
 * Builds JSON text by appending to a caller's string. Every string value passes through
 * AppendEscapedCodePoint, which escapes the quote, the backslash and control characters and writes
 * everything else as UTF-8. Ill-formed UTF-8 first takes a round trip through UTF-16 before
 * escaping. CJsonObjectWriter writes '{' when it is constructed, Member adds the separator and the
 * quoted key, the typed methods append a value, and Close adds '}'.
 */
#include "cli/cli_json.h"

#include "platform/utf_convert.h"

namespace {

// Takes a code point, not a byte, so values 0x80-0xFF from AppendJsonByteString come out as
// two-byte UTF-8.
void AppendEscapedCodePoint(std::string& out, char32_t cp)
{
    switch (cp) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    default:
        break;
    }
    if (cp < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out.push_back(kHex[cp >> 4]);
        out.push_back(kHex[cp & 0xF]);
        return;
    }
    AppendCodePointAsUtf8(cp, out);
}

} // namespace

void AppendJsonString(std::string& out, std::string_view utf8)
{
    // The UTF-16 overload converts back to UTF-8 that is now well-formed, so the second call
    // passes this check and the recursion ends.
    if (!ScanUtf8(utf8).Valid) {
        // through UTF-16, each ill-formed byte becomes U+FFFD and the rest stays as it was
        AppendJsonString(out, std::u16string_view(Utf8ToUtf16(utf8)));
        return;
    }
    out.push_back('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII bytes can need escaping; the bytes of a multi-byte sequence are copied
        // unchanged.
        if (byte >= 0x80)
            out.push_back(c);  // well-formed multi-byte UTF-8 needs no escape
        else
            AppendEscapedCodePoint(out, byte);
    }
    out.push_back('"');
}

void AppendJsonString(std::string& out, std::u16string_view text)
{
    AppendJsonString(out, std::string_view(Utf16ToUtf8(text)));
}

void AppendJsonByteString(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    for (const char c : bytes)
        AppendEscapedCodePoint(out, static_cast<unsigned char>(c));
    out.push_back('"');
}

std::string& CJsonObjectWriter::Member(std::string_view key)
{
    // m_bFirst keeps ", " off the first member. The key is written unescaped, so it must not
    // contain '"', '\' or control characters.
    if (!m_bFirst)
        m_strOut += ", ";
    m_bFirst = false;
    m_strOut.push_back('"');
    m_strOut += key;
    m_strOut += "\": ";
    return m_strOut;
}

CJsonObjectWriter& CJsonObjectWriter::Text(std::string_view key, std::u16string_view text)
{
    AppendJsonString(Member(key), text);
    return *this;
}

CJsonObjectWriter& CJsonObjectWriter::Bytes(std::string_view key, std::string_view bytes)
{
    AppendJsonByteString(Member(key), bytes);
    return *this;
}

CJsonObjectWriter& CJsonObjectWriter::Ascii(std::string_view key, std::string_view text)
{
    // Goes through the UTF-8 path, so text that is not ASCII still yields valid JSON.
    AppendJsonString(Member(key), text);
    return *this;
}

CJsonObjectWriter& CJsonObjectWriter::Bool(std::string_view key, bool bValue)
{
    Member(key) += bValue ? "true" : "false";
    return *this;
}

CJsonObjectWriter& CJsonObjectWriter::Int(std::string_view key, int64_t nValue)
{
    // std::to_string gives plain decimal digits, which are a valid JSON number over the whole
    // int64_t range.
    Member(key) += std::to_string(nValue);
    return *this;
}
