/*
 * Finds the charset an HTML body declares in its <meta> tags, and rewrites those declarations to
 * "utf-8" once the body is decoded. A small tag scanner, templated over the character type so it
 * reads both raw bytes and decoded UTF-16 text, walks the HTML for "<meta" outside comments. It
 * reads each tag's attributes as name plus value offsets, and takes the charset from a charset
 * attribute or from the content of an http-equiv Content-Type. FindHtmlMetaCharset keeps the first
 * value within the scan limit, DeclareHtmlUtf8 splices "utf-8" over every value, and the two
 * public decoders chain them around DecodeMailText.
 */
#include "mail/html_charset.h"

#include "mail/mail_text.h"
#include "mime/mime_body.h"
#include "platform/charset_decoder.h"

#include <optional>
#include <vector>

namespace {

// Any character outside ASCII (a negative char, or a char16_t of 0x80 and above) becomes DEL,
// which matches no letter of the lower-case patterns it is compared with.
template <typename Char>
char LowerAscii(Char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c + 32);
    return (c >= 0 && c < 0x80) ? static_cast<char>(c) : '\x7f';
}

template <typename Char>
bool IsHtmlSpace(Char c)
{
    // '/' counts as a separator so that "<meta/charset=x>" and a closing "/>" are read like
    // blanks.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/';
}

template <typename Char>
bool StartsWithIgnoringCase(std::basic_string_view<Char> text, size_t nAt, std::string_view lower)
{
    // nAt must not exceed the text's size: the subtraction is unsigned. Every caller passes an
    // index inside the text.
    if (text.size() - nAt < lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i)
        if (LowerAscii(text[nAt + i]) != lower[i])
            return false;
    return true;
}

// Offsets into the scanned HTML rather than copies, so DeclareHtmlUtf8 can splice at them.
struct CValueRange {
    size_t Start = 0;
    size_t Length = 0;
};

struct CMetaAttribute {
    std::string Name;        // lower case
    CValueRange Value;
};

// Reads the attributes of the tag whose name ends at nPos; returns where the tag ends.
template <typename Char>
size_t ReadAttributes(std::basic_string_view<Char> html, size_t nPos, std::vector<CMetaAttribute>& attributes)
{
    while (nPos < html.size()) {
        while (nPos < html.size() && IsHtmlSpace(html[nPos]))
            ++nPos;
        if (nPos >= html.size() || html[nPos] == '>')
            return nPos;
        CMetaAttribute attribute;
        while (nPos < html.size() && !IsHtmlSpace(html[nPos]) && html[nPos] != '=' && html[nPos] != '>')
            attribute.Name += LowerAscii(html[nPos++]);
        while (nPos < html.size() && (html[nPos] == ' ' || html[nPos] == '\t' || html[nPos] == '\r' || html[nPos] == '\n'))
            ++nPos;
        if (nPos < html.size() && html[nPos] == '=') {
            ++nPos;
            while (nPos < html.size() && (html[nPos] == ' ' || html[nPos] == '\t' || html[nPos] == '\r' || html[nPos] == '\n'))
                ++nPos;
            // An unclosed quote makes the value run to the end of the HTML.
            if (nPos < html.size() && (html[nPos] == '"' || html[nPos] == '\'')) {
                const Char quote = html[nPos++];
                const size_t nStart = nPos;
                while (nPos < html.size() && html[nPos] != quote)
                    ++nPos;
                // The range leaves the quotes out.
                attribute.Value = {nStart, nPos - nStart};
                if (nPos < html.size())
                    ++nPos;
            } else {
                const size_t nStart = nPos;
                while (nPos < html.size() && !IsHtmlSpace(html[nPos]) && html[nPos] != '>')
                    ++nPos;
                attribute.Value = {nStart, nPos - nStart};
            }
        }
        if (attribute.Name.empty())
            ++nPos;  // a stray character: never loop on it
        else
            attributes.push_back(std::move(attribute));
    }
    return nPos;
}

// The charset inside a Content-Type value such as "text/html; charset=koi8-r".
template <typename Char>
std::optional<CValueRange> FindCharsetInContent(std::basic_string_view<Char> html, CValueRange content)
{
    // "charset" has 7 letters: the loop stops once fewer remain in the content. For "text/html;
    // charset=koi8-r" the range covers "koi8-r".
    for (size_t i = content.Start; i + 7 <= content.Start + content.Length; ++i) {
        if (!StartsWithIgnoringCase(html, i, "charset"))
            continue;
        size_t nPos = i + 7;
        const size_t nEnd = content.Start + content.Length;
        while (nPos < nEnd && (html[nPos] == ' ' || html[nPos] == '\t'))
            ++nPos;
        if (nPos >= nEnd || html[nPos] != '=')
            continue;
        ++nPos;
        // Quotes before the value are skipped, so charset='utf-8' inside the content still gives
        // utf-8.
        while (nPos < nEnd && (html[nPos] == ' ' || html[nPos] == '\t' || html[nPos] == '"' || html[nPos] == '\''))
            ++nPos;
        const size_t nStart = nPos;
        while (nPos < nEnd && html[nPos] != ';' && html[nPos] != ' ' && html[nPos] != '"' && html[nPos] != '\'')
            ++nPos;
        // An empty value does not end the search; a later "charset" in the content may still give
        // one.
        if (nPos > nStart)
            return CValueRange{nStart, nPos - nStart};
    }
    return std::nullopt;
}

// The charset value of the <meta> tag whose name ends at nPos, if it declares one.
template <typename Char>
std::optional<CValueRange> FindMetaCharsetValue(std::basic_string_view<Char> html, size_t nPos, size_t* pnTagEnd)
{
    std::vector<CMetaAttribute> attributes;
    *pnTagEnd = ReadAttributes(html, nPos, attributes);
    bool bContentType = false;
    std::optional<CValueRange> content;
    for (const CMetaAttribute& attribute : attributes) {
        // A non-empty charset attribute settles the tag at once; the http-equiv form counts only
        // when the tag has none.
        if (attribute.Name == "charset" && attribute.Value.Length > 0)
            return attribute.Value;
        if (attribute.Name == "http-equiv")
            bContentType = attribute.Value.Length == 12 && StartsWithIgnoringCase(html, attribute.Value.Start, "content-type");
        if (attribute.Name == "content")
            content = attribute.Value;
    }
    if (bContentType && content)
        return FindCharsetInContent(html, *content);
    return std::nullopt;
}

// Every charset value of the <meta> tags that start before nLimit, in order.
template <typename Char>
std::vector<CValueRange> FindMetaCharsetValues(std::basic_string_view<Char> html, size_t nLimit, bool bFirstOnly)
{
    std::vector<CValueRange> values;
    for (size_t i = 0; i < html.size() && i < nLimit; ++i) {
        if (html[i] != '<')
            continue;
        if (StartsWithIgnoringCase(html, i, "<!--")) {
            // An unclosed comment hides everything after it, so the scan stops there.
            const size_t nClose = html.find(std::basic_string_view<Char>(std::basic_string<Char>{'-', '-', '>'}), i + 4);
            if (nClose == std::basic_string_view<Char>::npos)
                break;
            i = nClose + 2;
            continue;
        }
        // "<meta" must be followed by a separator, so "<metadata" is not taken.
        if (!StartsWithIgnoringCase(html, i, "<meta") || i + 5 >= html.size() || !IsHtmlSpace(html[i + 5]))
            continue;
        size_t nTagEnd = i + 5;
        if (const std::optional<CValueRange> value = FindMetaCharsetValue(html, i + 5, &nTagEnd)) {
            values.push_back(*value);
            if (bFirstOnly)
                break;
        }
        // Continues after the tag's end; the loop's ++ then steps past its '>'.
        i = nTagEnd;
    }
    return values;
}

} // namespace

std::string FindHtmlMetaCharset(std::string_view html)
{
    // Only the tag's start must lie before the limit; its attributes are read beyond it.
    const std::vector<CValueRange> values = FindMetaCharsetValues(html, kHtmlCharsetScanBytes, true);
    if (values.empty())
        return {};
    // The value as written, case kept; DecodeMailText interprets it.
    return std::string(html.substr(values.front().Start, values.front().Length));
}

std::u16string DeclareHtmlUtf8(std::u16string_view html)
{
    // Values come in ascending, non-overlapping order, which the splicing below relies on.
    const std::vector<CValueRange> values = FindMetaCharsetValues(html, html.size(), false);
    std::u16string strOut;
    strOut.reserve(html.size());
    size_t nCopied = 0;
    for (const CValueRange& value : values) {
        // Example: <meta charset="koi8-r"> becomes <meta charset="utf-8">, the quotes kept.
        strOut.append(html.substr(nCopied, value.Start - nCopied));
        strOut += u"utf-8";
        nCopied = value.Start + value.Length;
    }
    strOut.append(html.substr(nCopied));
    return strOut;
}

std::u16string DecodeHtmlBytes(std::string_view html, const CMailReadOptions& options)
{
    // With no <meta> the charset passed is empty, and DecodeMailText decides alone.
    return DeclareHtmlUtf8(DecodeMailText(html, FindHtmlMetaCharset(html), options));
}

std::u16string GetHtmlBodyText(const CMimeBody& part, const CMailReadOptions& options)
{
    const std::string_view bytes = part.GetContentView();
    std::string strCharset(part.GetFieldParameter("Content-Type", "charset"));
    const ECharsetKind kind = ResolveCharset(strCharset).Kind;
    // a UTF-8 label decides nothing DecodeMailText does not see itself: bytes that are
    // not UTF-8 are better read by their own <meta>
    if (kind == ECharsetKind::Unknown || kind == ECharsetKind::UsAscii || kind == ECharsetKind::Utf8) {
        // Only a non-empty <meta> value replaces the header's charset.
        if (std::string strMeta = FindHtmlMetaCharset(bytes); !strMeta.empty())
            strCharset = std::move(strMeta);
    }
    return DeclareHtmlUtf8(DecodeMailText(bytes, strCharset, options));
}
