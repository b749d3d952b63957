#include "cli/cli_json.h"

#include "platform/utf_convert.h"

namespace {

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
    out.push_back('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            out.push_back(c);  // the caller hands us UTF-8; its multi-byte bytes need no escape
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
