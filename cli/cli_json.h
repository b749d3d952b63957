// Writing JSON text for the command-line program. Output is always valid JSON in
// UTF-8: control characters are escaped and text that is not well-formed is
// replaced, never passed through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends a JSON string of UTF-8 text ('"' and '\' escaped, control characters as
// \n, \r, \t, \b, \f or \u00XX). Each byte that is not part of a well-formed UTF-8
// sequence (a stray continuation byte, an overlong form, an encoded surrogate, a
// truncated sequence) becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends a JSON string of wide text (unpaired surrogates become U+FFFD).
void AppendJsonString(std::string& out, std::u16string_view text);

// Appends a JSON string of byte text in which each byte 0x00-0xFF stands for the
// code point of the same value.
void AppendJsonByteString(std::string& out, std::string_view bytes);

// Writes one JSON object member by member, in call order, as
// {"key": value, "key": value}. Keys are plain ASCII chosen by the program.
class CJsonObjectWriter {
public:
    explicit CJsonObjectWriter(std::string& out) : m_strOut(out) { m_strOut.push_back('{'); }
    CJsonObjectWriter(const CJsonObjectWriter&) = delete;
    CJsonObjectWriter& operator=(const CJsonObjectWriter&) = delete;

    CJsonObjectWriter& Text(std::string_view key, std::u16string_view text);
    CJsonObjectWriter& Bytes(std::string_view key, std::string_view bytes);  // AppendJsonByteString
    CJsonObjectWriter& Ascii(std::string_view key, std::string_view text);   // plain ASCII text
    CJsonObjectWriter& Bool(std::string_view key, bool bValue);
    CJsonObjectWriter& Int(std::string_view key, int64_t nValue);
    // Starts a member whose value the caller appends to the string next.
    std::string& Member(std::string_view key);
    void Close() { m_strOut.push_back('}'); }

private:
    std::string& m_strOut;
    bool m_bFirst = true;
};
