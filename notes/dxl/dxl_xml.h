#pragma once
// The XML text of the export: UTF-8 in, well-formed XML out. Each function appends to
// a string the caller then writes, so a document is built and written piece by piece.
//
// Characters XML 1.0 cannot hold (C0 controls other than tab, line feed and carriage
// return; U+FFFE and U+FFFF) are never dropped: character data shows each as
// <nonxmlchar value='HEX'/>, and an attribute value holding one is refused.

#include <string>
#include <string_view>

// True when the code point may stand in an XML 1.0 document.
[[nodiscard]] bool IsXmlChar(char32_t cp);

// True when utf8 is well-formed UTF-8 and every character is one XML can hold, so it
// can be an attribute value or an item name.
[[nodiscard]] bool IsXmlAttributeSafe(std::string_view utf8);

// Appends utf8 as character data: "&", "<" and ">" escaped, a carriage return as a
// character reference (a parser would turn a literal one into a line feed), characters
// XML cannot hold as <nonxmlchar/>. Line breaks are the caller's: see AppendDxlLines.
// utf8 must be well-formed (see IsWellFormedUtf8).
void AppendXmlCharacterData(std::string& out, std::string_view utf8);

// Appends ' name='value'' with the value escaped for a single-quoted attribute (tab,
// line feed and carriage return as character references so they survive attribute
// normalisation). The value must pass IsXmlAttributeSafe.
void AppendXmlAttribute(std::string& out, std::string_view name, std::string_view value);

// Appends <![CDATA[...]]>; each "]]>" inside is split across two sections.
void AppendXmlCData(std::string& out, std::string_view text);

// True when bytes are well-formed UTF-8 (no surrogates, no overlong forms).
[[nodiscard]] bool IsWellFormedUtf8(std::string_view bytes);

// Splits text into lines at each line break (CR LF, LF or a lone CR, each one break):
// n breaks give n + 1 lines, the last empty when the text ends with a break.
template <typename Visit>
void ForEachTextLine(std::string_view text, Visit visit)
{
    size_t nStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        visit(text.substr(nStart, i - nStart));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        nStart = i + 1;
    }
    visit(text.substr(nStart));
}
