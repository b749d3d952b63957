// A strict check that a line is one valid JSON value in well-formed UTF-8, for the
// tests of the command-line output.
#pragma once

#include "platform/utf_convert.h"

#include <cctype>
#include <string_view>

class CJsonCheck {
public:
    // Returns true only when the whole text is one JSON value with nothing but blanks around it.
    // The byte scan must report Valid first, then Value parses from offset 0 and AtEnd rejects
    // anything left over, so "1 2" fails at the '2'.
    static bool IsValid(std::string_view text)
    {
        const CUtf8Scan scan = ScanUtf8(text);
        if (!scan.Valid)
            return false;
        CJsonCheck check(text);
        return check.Value(0) && check.AtEnd();
    }

private:
    // Private, so IsValid is the only way in and each check starts at offset 0.
    explicit CJsonCheck(std::string_view text) : m_text(text) {}

    bool AtEnd()
    {
        SkipSpace();
        return m_nPos == m_text.size();
    }
    void SkipSpace()
    {
        while (m_nPos < m_text.size() && (m_text[m_nPos] == ' ' || m_text[m_nPos] == '\t' ||
                                          m_text[m_nPos] == '\n' || m_text[m_nPos] == '\r'))
            ++m_nPos;
    }
    // Skips blanks before matching, so punctuation may follow whitespace; on a mismatch the
    // position is left just after the blanks.
    bool Take(char c)
    {
        SkipSpace();
        if (m_nPos < m_text.size() && m_text[m_nPos] == c) {
            ++m_nPos;
            return true;
        }
        return false;
    }
    // Does not skip blanks, because Value has already done so. substr clips at the end of the
    // text, so a cut-off "tru" compares unequal instead of throwing.
    bool Word(std::string_view word)
    {
        if (m_text.substr(m_nPos, word.size()) != word)
            return false;
        m_nPos += word.size();
        return true;
    }
    bool String()
    {
        if (!Take('"'))
            return false;
        while (m_nPos < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_nPos++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (m_nPos >= m_text.size())
                return false;
            // The escaped character is always consumed here, so an escaped quote cannot end the
            // string.
            const char e = m_text[m_nPos++];
            if (e == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (m_nPos >= m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_nPos++])))
                        return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    // Accepts only an optional minus followed by digits. "-" alone fails the last-digit test, and
    // "1.5" stops at '.', which the caller's next Take or AtEnd then refuses.
    bool Number()
    {
        const size_t nStart = m_nPos;
        if (m_nPos < m_text.size() && m_text[m_nPos] == '-')
            ++m_nPos;
        while (m_nPos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_nPos])))
            ++m_nPos;
        return m_nPos > nStart && std::isdigit(static_cast<unsigned char>(m_text[m_nPos - 1]));
    }
    // Dispatches on the first non-blank byte. nDepth grows by one per nested array or object, and
    // refusing depths over 64 bounds the recursion.
    bool Value(int nDepth)
    {
        if (nDepth > 64)
            return false;
        SkipSpace();
        if (m_nPos >= m_text.size())
            return false;
        switch (m_text[m_nPos]) {
        case '"':
            return String();
        case '{':
            ++m_nPos;
            // An empty object closes at once. Otherwise each pass needs a quoted key, ':' and a
            // value, so a trailing comma fails when String meets '}'.
            if (Take('}'))
                return true;
            do {
                if (!String() || !Take(':') || !Value(nDepth + 1))
                    return false;
            } while (Take(','));
            return Take('}');
        case '[':
            ++m_nPos;
            if (Take(']'))
                return true;
            // After each comma a value is required, so "[1,]" fails when ']' falls through to
            // Number and no digit is found.
            do {
                if (!Value(nDepth + 1))
                    return false;
            } while (Take(','));
            return Take(']');
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number();
        }
    }

    std::string_view m_text;
    // Offset of the next unread byte; it only moves forward and never passes m_text.size().
    size_t m_nPos = 0;
};
