#include "mail/html_to_text.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include "platform/utf_convert.h"

namespace {

// ---- Preparing the parser's input ---------------------------------------------

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool StartsWithIgnoringCase(std::string_view str, size_t nPos, std::string_view strPrefix)
{
    if (str.size() - nPos < strPrefix.size())
        return false;
    for (size_t i = 0; i < strPrefix.size(); ++i) {
        if (ToLowerAscii(str[nPos + i]) != strPrefix[i])
            return false;
    }
    return true;
}

// Finds "</name" ignoring case from nPos: the end of a script or style element's
// text, found the way the parser finds it. Gives the size of str when there is none.
size_t FindRawTextEnd(std::string_view str, size_t nPos, std::string_view strName)
{
    while (true) {
        nPos = str.find("</", nPos);
        if (nPos == std::string_view::npos)
            return str.size();
        if (StartsWithIgnoringCase(str, nPos + 2, strName))
            return nPos;
        nPos += 2;
    }
}

// Copies the HTML (well-formed UTF-8) for the parser: U+FFFD for each NUL, and every
// start tag cut down to kMaxHtmlAttributesPerTag attributes.
// Tags are found as the parser finds them (comments and script or style text are
// passed over); a miss costs at most the text of an absurd tag.
// Elements open at once are bounded (kMaxOpenHtmlElements): the parser's work per tag
// grows with the number of open elements, so a page of a million nested or unclosed
// tags would take hours. Past the bound a start tag that breaks the line becomes
// <br> and any other is dropped, with its end tag: the words all stay, only the
// layout of what nests that deep is simplified.
// The copy starts with "<body>": the parser would otherwise wrap text that comes
// before any element in a paragraph of its own making, and a paragraph here means
// an empty line. What a page has in its head then lands in the body, where it gives
// no text either (title, style, script, meta) and a later <body> tag merges.
bool BreaksTheLine(std::string_view strLowerName);
bool IsCountedAsOpen(std::string_view strLowerName);

class CHtmlInputPreparer
{
public:
    explicit CHtmlInputPreparer(std::string_view strHtml) : m_str(strHtml)
    {
        m_strOut.reserve(strHtml.size() + kBodyStart.size());
        m_strOut = kBodyStart;
    }

    std::string Prepare()
    {
        while (m_nPos < m_str.size()) {
            if (m_str[m_nPos] == '<' && m_str.compare(m_nPos, 4, "<!--") == 0) {
                const size_t nEnd = m_str.find("-->", m_nPos + 4);
                CopyTo(nEnd == std::string_view::npos ? m_str.size() : nEnd + 3);
            } else if (m_str[m_nPos] == '<' && m_nPos + 1 < m_str.size() && IsAsciiLetter(m_str[m_nPos + 1]))
                CopyStartTag();
            else if (m_str[m_nPos] == '<' && m_nPos + 2 < m_str.size() && m_str[m_nPos + 1] == '/'
                     && IsAsciiLetter(m_str[m_nPos + 2]))
                CopyEndTag();
            else
                CopyTo(m_nPos + 1);
        }
        return std::move(m_strOut);
    }

private:
    static constexpr std::string_view kBodyStart = "<body>";

    // Copies (or, when bDrop, passes over) the bytes up to nEnd. Every byte the
    // preparer looks at is ASCII, so it never cuts a UTF-8 sequence.
    void CopyTo(size_t nEnd, bool bDrop = false)
    {
        if (!bDrop) {
            for (size_t i = m_nPos; i < nEnd; ++i) {
                if (m_str[i] == '\0')
                    AppendCodePointAsUtf8(0xFFFD, m_strOut);
                else
                    m_strOut += m_str[i];
            }
        }
        m_nPos = nEnd;
    }

    void CopyWhile(bool (*pred)(char), bool bDrop)
    {
        size_t nEnd = m_nPos;
        while (nEnd < m_str.size() && pred(m_str[nEnd]))
            ++nEnd;
        CopyTo(nEnd, bDrop);
    }

    static std::string LowerName(std::string_view strName)
    {
        return ToLowerAscii(strName);
    }

    void CopyEndTag()
    {
        const size_t nTagStart = m_strOut.size();
        const size_t nNameStart = m_nPos + 2;
        CopyTo(nNameStart);
        CopyWhile([](char c) { return !IsHtmlSpace(c) && c != '>' && c != '/'; }, false);
        const std::string strName = LowerName(m_str.substr(nNameStart, m_nPos - nNameStart));
        CopyWhile([](char c) { return c != '>'; }, false);
        CopyTo(std::min(m_nPos + 1, m_str.size()));
        if (!IsCountedAsOpen(strName))
            return;
        if (m_nDropped > 0) {
            --m_nDropped;
            m_strOut.resize(nTagStart);
        } else if (m_nOpen > 0)
            --m_nOpen;
    }

    // A start tag past the bound of open elements: dropped, or <br> for one that
    // breaks the line.
    void LimitOpenElements(const std::string& strName, bool bSelfClosing, size_t nTagStart)
    {
        if (bSelfClosing || !IsCountedAsOpen(strName))
            return;
        if (m_nOpen < static_cast<size_t>(kMaxOpenHtmlElements)) {
            ++m_nOpen;
            return;
        }
        ++m_nDropped;
        m_strOut.resize(nTagStart);
        if (BreaksTheLine(strName))
            m_strOut += "<br>";
    }

    void CopyStartTag()
    {
        const size_t nTagStart = m_strOut.size();
        const size_t nNameStart = m_nPos + 1;
        CopyTo(nNameStart);
        CopyWhile([](char c) { return !IsHtmlSpace(c) && c != '>' && c != '/'; }, false);
        const std::string strName = LowerName(m_str.substr(nNameStart, m_nPos - nNameStart));

        int nAttributes = 0;
        bool bSelfClosing = false;
        while (m_nPos < m_str.size() && m_str[m_nPos] != '>') {
            const char c = m_str[m_nPos];
            const bool bDrop = nAttributes >= kMaxHtmlAttributesPerTag;
            if (IsHtmlSpace(c) || c == '/') {
                bSelfClosing = c == '/';
                CopyTo(m_nPos + 1, bDrop && c != '/');
                continue;
            }
            bSelfClosing = false;
            if (++nAttributes > kMaxHtmlAttributesPerTag)
                CopyAttribute(true);
            else
                CopyAttribute(false);
        }
        CopyTo(std::min(m_nPos + 1, m_str.size()));
        if (!bSelfClosing && (strName == "script" || strName == "style"))
            CopyTo(FindRawTextEnd(m_str, m_nPos, strName));
        else
            LimitOpenElements(strName, bSelfClosing, nTagStart);
    }

    // One attribute: its name, and "=" with its value when it has one.
    void CopyAttribute(bool bDrop)
    {
        CopyTo(m_nPos + 1, bDrop);
        CopyWhile([](char c) { return !IsHtmlSpace(c) && c != '>' && c != '/' && c != '='; }, bDrop);
        size_t nAfterBlanks = m_nPos;
        while (nAfterBlanks < m_str.size() && IsHtmlSpace(m_str[nAfterBlanks]))
            ++nAfterBlanks;
        if (nAfterBlanks == m_str.size() || m_str[nAfterBlanks] != '=')
            return;
        CopyTo(nAfterBlanks + 1, bDrop);
        CopyWhile(IsHtmlSpace, bDrop);
        if (m_nPos == m_str.size())
            return;
        const char cQuote = m_str[m_nPos];
        if (cQuote == '"' || cQuote == '\'') {
            const size_t nClose = m_str.find(cQuote, m_nPos + 1);
            CopyTo(nClose == std::string_view::npos ? m_str.size() : nClose + 1, bDrop);
        } else
            CopyWhile([](char c) { return !IsHtmlSpace(c) && c != '>'; }, bDrop);
    }

    std::string_view m_str;
    size_t m_nPos = 0;
    std::string m_strOut;
    size_t m_nOpen = 0;     // start tags counted as open and not ended since
    size_t m_nDropped = 0;  // start tags dropped whose end tags are still to drop
};

// ---- The plain text ------------------------------------------------------------

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBullet = "\u2022 ";
constexpr std::string_view kCellSeparator = "\t";
constexpr int kListIndent = 2;

// Collects the text, collapsing white space and placing line breaks, blanks and
// separators only once content follows them.
class CPlainTextBuilder
{
public:
    // A text node's UTF-8 text.
    void AppendText(std::string_view str, bool bPreformatted)
    {
        for (size_t i = 0; i < str.size(); ++i) {
            const char c = str[i];
            if (bPreformatted) {
                if (c == '\r' || c == '\n') {
                    if (c == '\r' && i + 1 < str.size() && str[i + 1] == '\n')
                        ++i;
                    AddLineBreak();
                    continue;
                }
                AppendContent(std::string_view(&str[i], 1));
                m_nTrimFloor = m_strOut.size();
            } else if (IsHtmlSpace(c)) {
                if (m_bSpaceAllowed)
                    m_bPendingSpace = true;
            } else if (c == '\xC2' && i + 1 < str.size() && str[i + 1] == '\xA0') {
                AppendContent(" ");  // a no-break space stays, as a plain blank
                ++i;
            } else
                AppendContent(std::string_view(&str[i], 1));
        }
    }

    // A block boundary: the next content goes nBreaks line ends further down (1: next
    // line, 2: after an empty line), unless more are asked for already. A block that
    // starts right after a list item's marker stays on the marker's line.
    void RequestLineBreaks(int nBreaks, bool bBlockStart)
    {
        if (bBlockStart && m_bAfterMarker)
            return;
        if (m_bLineHasContent || m_nPendingBreaks > 0)
            m_nPendingBreaks = std::max(m_nPendingBreaks, nBreaks);
    }

    // <br> or a line break in preformatted text: ends the line, or adds an empty one.
    void AddLineBreak() { ++m_nPendingBreaks; }

    // A table cell begins: a separator goes before its content if the line has some.
    void RequestSeparator()
    {
        if (m_bLineHasContent && m_nPendingBreaks == 0 && !m_bAfterMarker)
            m_bPendingSeparator = true;
    }

    // A list item begins with its marker (indent and bullet or number) on a new line;
    // white space right after the marker is not kept.
    void StartListItem(std::string_view strMarker)
    {
        if (m_bLineHasContent || m_nPendingBreaks > 0)
            m_nPendingBreaks = std::max(m_nPendingBreaks, 1);
        AppendContent(strMarker);
        m_bSpaceAllowed = false;
        m_bAfterMarker = true;
    }

    // Text of our own (a link's address) placed like the page's text.
    void AppendContent(std::string_view str)
    {
        if (m_nPendingBreaks > 0) {
            if (!m_strOut.empty()) {
                TrimLineEnd();
                for (int i = 0; i < m_nPendingBreaks; ++i)
                    m_strOut += kLineEnd;
            }
            m_nPendingBreaks = 0;
            m_bLineHasContent = false;
            m_bPendingSpace = false;
            m_bPendingSeparator = false;
        }
        if (m_bPendingSeparator)
            m_strOut += kCellSeparator;
        else if (m_bPendingSpace)
            m_strOut += ' ';
        m_bPendingSeparator = false;
        m_bPendingSpace = false;
        m_bAfterMarker = false;
        m_strOut += str;
        m_bLineHasContent = true;
        m_bSpaceAllowed = true;
    }

    size_t GetSize() const { return m_strOut.size(); }
    std::string_view GetTextFrom(size_t nStart) const { return std::string_view(m_strOut).substr(nStart); }

    // Text that belongs to the content just before it (a link's address): put right
    // after that content, ahead of any line break asked for since.
    void AppendToLastContent(std::string_view str)
    {
        m_strOut += str;
        m_bLineHasContent = true;
        m_bSpaceAllowed = true;
    }

    std::string Finish()
    {
        TrimLineEnd();
        return std::move(m_strOut);
    }

private:
    // Blanks at a line's end do not show; those of preformatted text stay.
    void TrimLineEnd()
    {
        while (m_strOut.size() > m_nTrimFloor && m_strOut.back() == ' ')
            m_strOut.pop_back();
    }

    std::string m_strOut;
    int m_nPendingBreaks = 0;
    bool m_bPendingSpace = false;
    bool m_bPendingSeparator = false;
    bool m_bLineHasContent = false;
    bool m_bSpaceAllowed = false;
    bool m_bAfterMarker = false;  // the line holds a list marker and nothing after it
    size_t m_nTrimFloor = 0;
};

// ---- Elements --------------------------------------------------------------------

enum class EElementKind {
    Inline,     // no effect on the layout
    Skipped,    // gives nothing, nor do its children
    Block,      // on lines of its own
    Paragraph,  // on lines of its own, with an empty line before and after
    List,       // ul, ol and their like
    ListItem,
    LineBreak,
    Row,
    Cell,
    Link,
    Preformatted,
};

struct CElementKindEntry
{
    std::string_view m_strName;
    EElementKind m_eKind;
};

// Sorted by name for the binary search.
constexpr std::array<CElementKindEntry, 61> kElementKinds = {{
    {"a", EElementKind::Link},
    {"address", EElementKind::Block},
    {"article", EElementKind::Block},
    {"aside", EElementKind::Block},
    {"blockquote", EElementKind::Paragraph},
    {"body", EElementKind::Block},
    {"br", EElementKind::LineBreak},
    {"caption", EElementKind::Block},
    {"center", EElementKind::Block},
    {"dd", EElementKind::Block},
    {"details", EElementKind::Block},
    {"dialog", EElementKind::Block},
    {"dir", EElementKind::List},
    {"div", EElementKind::Block},
    {"dl", EElementKind::Paragraph},
    {"dt", EElementKind::Block},
    {"fieldset", EElementKind::Block},
    {"figcaption", EElementKind::Block},
    {"figure", EElementKind::Paragraph},
    {"footer", EElementKind::Block},
    {"form", EElementKind::Block},
    {"frameset", EElementKind::Block},
    {"h1", EElementKind::Paragraph},
    {"h2", EElementKind::Paragraph},
    {"h3", EElementKind::Paragraph},
    {"h4", EElementKind::Paragraph},
    {"h5", EElementKind::Paragraph},
    {"h6", EElementKind::Paragraph},
    {"head", EElementKind::Skipped},
    {"header", EElementKind::Block},
    {"hgroup", EElementKind::Block},
    {"hr", EElementKind::Block},
    {"html", EElementKind::Block},
    {"legend", EElementKind::Block},
    {"li", EElementKind::ListItem},
    {"listing", EElementKind::Preformatted},
    {"main", EElementKind::Block},
    {"menu", EElementKind::List},
    {"nav", EElementKind::Block},
    {"noframes", EElementKind::Block},
    {"ol", EElementKind::List},
    {"optgroup", EElementKind::Block},
    {"option", EElementKind::Block},
    {"p", EElementKind::Paragraph},
    {"plaintext", EElementKind::Preformatted},
    {"pre", EElementKind::Preformatted},
    {"script", EElementKind::Skipped},
    {"section", EElementKind::Block},
    {"style", EElementKind::Skipped},
    {"summary", EElementKind::Block},
    {"table", EElementKind::Block},
    {"tbody", EElementKind::Block},
    {"td", EElementKind::Cell},
    {"template", EElementKind::Skipped},
    {"textarea", EElementKind::Preformatted},
    {"tfoot", EElementKind::Block},
    {"th", EElementKind::Cell},
    {"thead", EElementKind::Block},
    {"title", EElementKind::Skipped},
    {"tr", EElementKind::Row},
    {"ul", EElementKind::List},
}};

EElementKind ClassifyElement(std::string_view strName)
{
    const auto it = std::lower_bound(kElementKinds.begin(), kElementKinds.end(), strName,
                                     [](const CElementKindEntry& e, std::string_view s) { return e.m_strName < s; });
    return it != kElementKinds.end() && it->m_strName == strName ? it->m_eKind : EElementKind::Inline;
}

// An element's attributes as the parser hands them over: name, value, name, value, ...,
// then nullptr.
using CAttributes = const xmlChar**;

// An attribute's value; empty when the element has none (or it has no value).
std::string GetAttribute(CAttributes ppAttributes, std::string_view strName)
{
    for (CAttributes pp = ppAttributes; pp != nullptr && pp[0] != nullptr; pp += 2) {
        if (reinterpret_cast<const char*>(pp[0]) == strName)
            return pp[1] != nullptr ? std::string(reinterpret_cast<const char*>(pp[1])) : std::string();
    }
    return std::string();
}

std::string_view TrimAsciiSpace(std::string_view str)
{
    while (!str.empty() && IsHtmlSpace(str.front()))
        str.remove_prefix(1);
    while (!str.empty() && IsHtmlSpace(str.back()))
        str.remove_suffix(1);
    return str;
}

// The address of a link worth showing, or "" (browsers drop tabs and line breaks
// inside an address and blanks around it).
std::string GetShownLinkAddress(CAttributes ppAttributes)
{
    const std::string strAttribute = GetAttribute(ppAttributes, "href");
    std::string strHref;
    for (const char c : TrimAsciiSpace(strAttribute)) {
        if (c != '\t' && c != '\r' && c != '\n')
            strHref += c;
    }
    for (const std::string_view strScheme : {"http:", "https:", "ftp:"}) {
        if (StartsWithIgnoringCase(strHref, 0, strScheme))
            return strHref;
    }
    return std::string();
}

bool LinkTextIsAddress(std::string_view strText, std::string_view strAddress)
{
    const auto withoutSlash = [](std::string_view s) {
        if (!s.empty() && s.back() == '/')
            s.remove_suffix(1);
        return s;
    };
    strText = withoutSlash(strText);
    strAddress = withoutSlash(strAddress);
    if (strText == strAddress)
        return true;
    for (const std::string_view strScheme : {"http://", "https://"}) {
        if (StartsWithIgnoringCase(strAddress, 0, strScheme) && strAddress.substr(strScheme.size()) == strText)
            return true;
    }
    return false;
}

struct CListContext
{
    bool m_bNumbered = false;
    long m_nNextNumber = 1;
};

struct CLinkContext
{
    size_t m_nDepth = 0;  // of the link's element in the open elements
    std::string m_strAddress;
    size_t m_nTextStart = 0;
};

// Takes the parser's events (elements opened and closed, text) as they come and
// feeds the builder: no document tree is built, so neither the depth of the page's
// nesting nor the length of a text run limits what reaches the text.
class CHtmlTextWalker
{
public:
    void StartElement(std::string_view strName, CAttributes ppAttributes)
    {
        const EElementKind eKind = ClassifyElement(strName);
        m_vecOpen.push_back(eKind);
        if (m_nSkippedDepth > 0 || eKind == EElementKind::Skipped) {
            ++m_nSkippedDepth;
            return;
        }
        Enter(eKind, strName, ppAttributes);
    }

    void EndElement()
    {
        if (m_vecOpen.empty())
            return;
        const EElementKind eKind = m_vecOpen.back();
        m_vecOpen.pop_back();
        if (m_nSkippedDepth > 0) {
            --m_nSkippedDepth;
            return;
        }
        Leave(eKind);
    }

    void Characters(std::string_view strText)
    {
        if (m_nSkippedDepth == 0)
            AppendTextNode(strText);
    }

    std::string Finish() { return m_builder.Finish(); }

private:
    void Enter(EElementKind eKind, std::string_view strName, CAttributes ppAttributes)
    {
        switch (eKind) {
        case EElementKind::Skipped:
            break;
        case EElementKind::Block:
        case EElementKind::Row:
            m_builder.RequestLineBreaks(1, true);
            break;
        case EElementKind::Paragraph:
            m_builder.RequestLineBreaks(2, true);
            break;
        case EElementKind::Preformatted:
            m_builder.RequestLineBreaks(2, true);
            ++m_nPreDepth;
            m_bAtPreStart = true;
            break;
        case EElementKind::List:
            m_builder.RequestLineBreaks(m_lists.empty() ? 2 : 1, true);
            m_lists.push_back(CListContext{strName.front() == 'o', ReadListStart(ppAttributes)});
            break;
        case EElementKind::ListItem:
            m_builder.StartListItem(MakeListMarker());
            break;
        case EElementKind::LineBreak:
            m_builder.AddLineBreak();
            break;
        case EElementKind::Cell:
            m_builder.RequestSeparator();
            break;
        case EElementKind::Link: {
            std::string strAddress = GetShownLinkAddress(ppAttributes);
            if (!strAddress.empty())
                m_links.push_back(CLinkContext{m_vecOpen.size(), std::move(strAddress), m_builder.GetSize()});
            break;
        }
        case EElementKind::Inline:
            break;
        }
    }

    // An element's end; the element itself was popped already.
    void Leave(EElementKind eKind)
    {
        switch (eKind) {
        case EElementKind::Block:
        case EElementKind::Row:
        case EElementKind::ListItem:
            m_builder.RequestLineBreaks(1, false);
            break;
        case EElementKind::Paragraph:
            m_builder.RequestLineBreaks(2, false);
            break;
        case EElementKind::Preformatted:
            --m_nPreDepth;
            m_bAtPreStart = false;
            m_builder.RequestLineBreaks(2, false);
            break;
        case EElementKind::List:
            m_lists.pop_back();
            m_builder.RequestLineBreaks(m_lists.empty() ? 2 : 1, false);
            break;
        case EElementKind::Link:
            if (!m_links.empty() && m_links.back().m_nDepth == m_vecOpen.size() + 1) {
                const CLinkContext& link = m_links.back();
                const std::string_view strText = TrimAsciiSpace(m_builder.GetTextFrom(link.m_nTextStart));
                if (strText.empty())
                    m_builder.AppendContent("<" + link.m_strAddress + ">");
                else if (!LinkTextIsAddress(strText, link.m_strAddress))
                    m_builder.AppendToLastContent(" <" + link.m_strAddress + ">");
                m_links.pop_back();
            }
            break;
        case EElementKind::Skipped:
        case EElementKind::LineBreak:
        case EElementKind::Cell:
        case EElementKind::Inline:
            break;
        }
    }

    void AppendTextNode(std::string_view strText)
    {
        const bool bPreformatted = m_nPreDepth > 0;
        if (bPreformatted && m_bAtPreStart) {
            // Browsers drop the line break that directly follows <pre>.
            if (strText.substr(0, 2) == "\r\n")
                strText.remove_prefix(2);
            else if (!strText.empty() && (strText.front() == '\n' || strText.front() == '\r'))
                strText.remove_prefix(1);
        }
        m_bAtPreStart = false;
        m_builder.AppendText(strText, bPreformatted);
    }

    static long ReadListStart(CAttributes ppAttributes)
    {
        // Bounded so that counting on from it cannot overflow.
        constexpr long kMaxStart = 1000000000;
        const std::string strStart = GetAttribute(ppAttributes, "start");
        char* pEnd = nullptr;
        const long nStart = std::strtol(strStart.c_str(), &pEnd, 10);
        if (strStart.empty() || pEnd == strStart.c_str())
            return 1;
        return std::clamp(nStart, -kMaxStart, kMaxStart);
    }

    std::string MakeListMarker()
    {
        if (m_lists.empty())
            return std::string(kBullet);
        std::string strMarker((m_lists.size() - 1) * kListIndent, ' ');
        CListContext& list = m_lists.back();
        if (list.m_bNumbered)
            strMarker += std::to_string(list.m_nNextNumber++) + ". ";
        else
            strMarker += kBullet;
        return strMarker;
    }

    CPlainTextBuilder m_builder;
    std::vector<EElementKind> m_vecOpen;  // the elements open now, outermost first
    size_t m_nSkippedDepth = 0;           // open elements inside one that gives nothing
    std::vector<CListContext> m_lists;
    std::vector<CLinkContext> m_links;
    int m_nPreDepth = 0;
    bool m_bAtPreStart = false;
};

bool BreaksTheLine(std::string_view strLowerName)
{
    switch (ClassifyElement(strLowerName)) {
    case EElementKind::Inline:
    case EElementKind::Link:
    case EElementKind::Cell:
        return false;
    default:
        return true;
    }
}

// Elements that stay open until their end tag: not the void ones, and not those the
// parser closes itself when the next of their kind begins (p, li, td, ...).
bool IsCountedAsOpen(std::string_view strLowerName)
{
    static constexpr std::string_view kNotCounted[] = {
        "area", "base", "br", "col", "dd", "dt", "embed", "hr", "img", "input", "li", "link", "meta",
        "option", "p", "param", "source", "td", "th", "tr", "track", "wbr"};
    return std::find(std::begin(kNotCounted), std::end(kNotCounted), strLowerName) == std::end(kNotCounted);
}

CHtmlTextWalker& WalkerOf(void* pContext)
{
    return *static_cast<CHtmlTextWalker*>(pContext);
}

struct CParserCtxtFree
{
    void operator()(htmlParserCtxt* pContext) const { htmlFreeParserCtxt(pContext); }
};

// Where to cut a text longer than the parser takes: before the last character that
// does not end within the limit.
size_t CutAtCharacter(std::string_view str, size_t nLimit)
{
    if (str.size() <= nLimit)
        return str.size();
    size_t nCut = nLimit;
    while (nCut > 0 && (static_cast<unsigned char>(str[nCut]) & 0xC0) == 0x80)
        --nCut;
    return nCut;
}

// The parser would switch to another encoding at the first ill-formed byte.
std::u16string ConvertWellFormedHtmlToText(std::string_view strHtml)
{
    strHtml = strHtml.substr(0, CutAtCharacter(strHtml, kMaxHtmlInputBytes));
    std::string strInput = CHtmlInputPreparer(strHtml).Prepare();
    // "<body>" and the U+FFFD of NULs make the text longer; it must still fit the parser.
    strInput.resize(CutAtCharacter(strInput, kMaxHtmlInputBytes));

    CHtmlTextWalker walker;
    htmlSAXHandler handler{};
    handler.startElement = [](void* pContext, const xmlChar* pName, const xmlChar** ppAttributes) {
        WalkerOf(pContext).StartElement(reinterpret_cast<const char*>(pName), ppAttributes);
    };
    handler.endElement = [](void* pContext, const xmlChar*) { WalkerOf(pContext).EndElement(); };
    handler.characters = [](void* pContext, const xmlChar* pText, int nLength) {
        WalkerOf(pContext).Characters(std::string_view(reinterpret_cast<const char*>(pText), static_cast<size_t>(nLength)));
    };
    handler.ignorableWhitespace = handler.characters;
    handler.cdataBlock = handler.characters;

    const std::unique_ptr<htmlParserCtxt, CParserCtxtFree> pContext(
        htmlCreateMemoryParserCtxt(strInput.data(), static_cast<int>(strInput.size())));
    if (pContext == nullptr)
        return std::u16string();
    // The page's events go to the walker; the parser builds no tree of its own.
    *pContext->sax = handler;
    pContext->userData = &walker;
    // No URL, no DTD, no network: the parser has nothing to load from.
    // The text is UTF-8 whatever a <meta> in it says.
    constexpr int kParseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER
        | HTML_PARSE_IGNORE_ENC;
    (void)htmlCtxtUseOptions(pContext.get(), kParseOptions);
    (void)xmlSwitchEncoding(pContext.get(), XML_CHAR_ENCODING_UTF8);
    (void)htmlParseDocument(pContext.get());
    return Utf8ToUtf16(walker.Finish());
}

}  // namespace

std::u16string ConvertHtmlToText(std::string_view strHtml)
{
    if (ScanUtf8(strHtml).Valid)
        return ConvertWellFormedHtmlToText(strHtml);
    return ConvertWellFormedHtmlToText(Utf16ToUtf8(Utf8ToUtf16(strHtml)));
}

std::u16string ConvertHtmlToText(std::u16string_view strHtml)
{
    return ConvertWellFormedHtmlToText(Utf16ToUtf8(strHtml));
}
