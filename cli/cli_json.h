// Writing JSON text for the command-line program. Output is always valid JSON in
// UTF-8: control characters are escaped and text that is not well-formed is
// replaced, never passed through.
#pragma once

#include <string>
#include <string_view>

// Appends a JSON string of UTF-8 text ('"' and '\' escaped, control characters as
// \n, \r, \t, \b, \f or \u00XX).
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends a JSON string of wide text (unpaired surrogates become U+FFFD).
void AppendJsonString(std::string& out, std::u16string_view text);

// Appends a JSON string of byte text in which each byte 0x00-0xFF stands for the
// code point of the same value.
void AppendJsonByteString(std::string& out, std::string_view bytes);
