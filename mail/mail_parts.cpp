/*
 * Turns a message's part tree into body texts and a list of parts kept as files, in one recursive
 * walk. ReadMailParts starts a CPartWalk at the root: each leaf is classified in WalkLeaf, which
 * decodes a text only when the needs ask for it and appends kept parts to the shared CMailParts,
 * while each multipart collects its children's pieces per kind and either picks one (alternative)
 * or joins them all. The free functions after the walk answer the same classification questions
 * for single parts, so callers outside the walk reach the same verdicts.
 */
#include "mail/mail_parts.h"

#include "mail/attachment_names.h"
#include "mail/html_charset.h"
#include "mail/mail_text.h"
#include "mime/mime_char.h"
#include "mime/mime_message.h"
#include "platform/utf_convert.h"

#include <algorithm>
#include <optional>

namespace {

// The id between the angle brackets of a part's Content-ID. Only visible ASCII is kept
// (an id is an addr-spec): anything else could not be written back into a header.
std::string ReadContentId(const CMimeBody& part)
{
    int64_t nLength = 0;
    const char* pValue = part.GetFieldValue("Content-ID", &nLength);
    if (pValue == nullptr)
        return {};
    std::string_view id(pValue, static_cast<size_t>(nLength));
    while (!id.empty() && (id.front() == ' ' || id.front() == '\t'))
        id.remove_prefix(1);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '\r' || id.back() == '\n'))
        id.remove_suffix(1);
    // Brackets are removed only as a pair: "<abc" keeps its "<", which then fails the visible test
    // below, so the id comes back empty.
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    // Space, control characters and DEL fail, and so does any byte of 0x80 and above, whether char
    // is signed (negative, not above 0x20) or unsigned (not below 0x7F).
    const bool bVisible = std::all_of(id.begin(), id.end(), [](char c) {
        return c > 0x20 && c < 0x7F && c != '<' && c != '>';
    });
    return bVisible ? std::string(id) : std::string();
}

// The text one subtree gives for one kind; nullopt when it gives none (an empty text
// part still gives one).
struct CBodyPiece {
    std::u16string Text;
    // Filled only for HTML when HtmlBytes is asked for; JoinPieces appends it next to Text, so for
    // HTML the two stay the same text in two encodings.
    std::string Bytes;
};

// What one subtree gives for each kind.
struct CBodyPieces {
    std::optional<CBodyPiece> Plain;
    std::optional<CBodyPiece> Html;
};

// The kind a body text part (IsBodyTextPart) gives.
EBodyTextKind GetDeclaredTextKind(const CMimeBody& part, const CMailReadOptions& options)
{
    // A part without any Content-Type field is plain text (RFC 2045): an old non-MIME
    // message must not lose its text.
    if (part.FindField("Content-Type") == nullptr)
        return EBodyTextKind::Plain;
    // The check above looks for any Content-Type field, but the kind comes from the last one, so a
    // part with two such fields is judged by the later.
    const std::u16string strDeclared = GetDeclaredContentType(part, options);
    if (IsDeclaredType(strDeclared, "text/plain"))
        return EBodyTextKind::Plain;
    if (IsDeclaredType(strDeclared, "text/html"))
        return EBodyTextKind::Html;
    return EBodyTextKind::None;
}

// Empty text counts as blank; white space is the space and U+0009 to U+000D.
bool IsBlank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); });
}

// The last alternative that gives a text that is not blank, else the last that gives one.
std::optional<CBodyPiece> PickAlternative(std::vector<std::optional<CBodyPiece>>& pieces)
{
    // The scan runs from the back, so the first blank seen is the last one: for pieces ["hi", "",
    // none] the none is skipped, "" is remembered, and "hi" is returned because a text that is not
    // blank wins over any blank.
    std::optional<CBodyPiece>* pLastBlank = nullptr;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (!*it)
            continue;
        if (!IsBlank((*it)->Text))
            return std::move(*it);
        if (!pLastBlank)
            pLastBlank = &*it;
    }
    // The chosen element is moved out, leaving it moved-from; the caller drops the vector right
    // after.
    return pLastBlank ? std::move(*pLastBlank) : std::nullopt;
}

// The first present piece becomes the start and the rest are appended; for plain pieces ["a",
// none, "b"] the result is "a\r\n\r\nb". A vector with no present piece gives nullopt.
std::optional<CBodyPiece> JoinPieces(std::vector<std::optional<CBodyPiece>>& pieces, EBodyTextKind kind)
{
    std::optional<CBodyPiece> joined;
    for (std::optional<CBodyPiece>& piece : pieces) {
        if (!piece)
            continue;
        if (!joined) {
            joined = std::move(piece);
            continue;
        }
        if (kind == EBodyTextKind::Plain)
            joined->Text += u"\r\n\r\n";
        joined->Text += piece->Text;
        joined->Bytes += piece->Bytes;
    }
    return joined;
}

// Holds references to the needs, the options and the result for one ReadMailParts call;
// HasAttachment accumulates across the whole tree.
class CPartWalk {
public:
    CPartWalk(const CMailPartNeeds& needs, const CMailReadOptions& options, CMailParts& parts)
        : m_needs(needs), m_options(options), m_parts(parts)
    {
    }

    // The parser nests no deeper than kMaxMultipartDepth, so neither does this.
    CBodyPieces Walk(const CMimeBody& part)
    {
        if (part.GetMediaType() == MediaMultipart)
            return WalkMultipart(part);
        return WalkLeaf(part);
    }

private:
    bool WantsPlain() const { return m_needs.PlainText; }
    bool WantsHtml() const { return m_needs.HtmlText || m_needs.HtmlBytes; }

    CBodyPieces WalkMultipart(const CMimeBody& part)
    {
        const auto& children = part.GetChildren();
        // A multipart the parser could not split into children but that holds bytes is treated as
        // a kept leaf; the flag is set even when Attachments is not asked for and AddAttachment
        // returns early.
        if (children.empty() && part.GetContentLength() > 0) {
            m_parts.HasAttachment = true;
            AddAttachment(part);
        }
        std::vector<std::optional<CBodyPiece>> plain;
        std::vector<std::optional<CBodyPiece>> html;
        // Each child pushes one slot into both vectors, even when it gives nothing, so the order
        // of slots follows the order of children.
        plain.reserve(children.size());
        html.reserve(children.size());
        for (const auto& pChild : children) {
            CBodyPieces pieces = Walk(*pChild);
            plain.push_back(std::move(pieces.Plain));
            html.push_back(std::move(pieces.Html));
        }
        // Each kind is picked on its own, so plain text may come from one alternative and HTML
        // from another.
        if (part.HasContentTypeValue("multipart/alternative"))
            return {PickAlternative(plain), PickAlternative(html)};
        return {JoinPieces(plain, EBodyTextKind::Plain), JoinPieces(html, EBodyTextKind::Html)};
    }

    CBodyPieces WalkLeaf(const CMimeBody& part)
    {
        const bool bAttachment = part.IsAttachment();
        const bool bBodyText = IsBodyTextPart(part);
        // Only a named body text part needs its declared type to tell whether it is
        // kept as a file, when no text is asked for: the flag stays cheap for the list.
        const bool bNeedsKind = bBodyText && (bAttachment || WantsPlain() || WantsHtml() || m_needs.Attachments);
        // Skipping the classification cannot change the flag: without it kind is None, and a body
        // text part that is not an attachment is text, so bKept stays false either way.
        const EBodyTextKind kind = bNeedsKind ? GetDeclaredTextKind(part, m_options) : EBodyTextKind::None;
        // A part is kept only when it gives no body text and is an attachment or not text; an
        // inline text/csv part with no attachment disposition gives kind None and is not kept, so
        // it appears nowhere.
        const bool bKept = kind == EBodyTextKind::None && (bAttachment || !part.IsText());
        // The flag marks what Save keeps as a file, and a named body text part as well.
        m_parts.HasAttachment = m_parts.HasAttachment || bAttachment || bKept;

        CBodyPieces pieces;
        // A Plain or Html part whose kind is not wanted falls through every branch: bKept is false
        // for it, so it is neither a text nor a file.
        if (kind == EBodyTextKind::Plain && WantsPlain())
            pieces.Plain = CBodyPiece{GetBodyText(part, m_options), {}};
        else if (kind == EBodyTextKind::Html && WantsHtml())
        {
            std::u16string strHtml = GetHtmlBodyText(part, m_options);
            // The UTF-8 bytes are made from the decoded text, not from the part's raw content, so
            // they match HtmlText whatever charset the part declared.
            std::string strBytes = m_needs.HtmlBytes ? Utf16ToUtf8(strHtml) : std::string();
            pieces.Html = CBodyPiece{std::move(strHtml), std::move(strBytes)};
        }
        else if (bKept)
            AddAttachment(part);
        return pieces;
    }

    // Part and Bytes point into the message the walk reads, so an attachment is valid only while
    // that message lives.
    void AddAttachment(const CMimeBody& part)
    {
        if (!m_needs.Attachments)
            return;
        CMailAttachment attachment;
        attachment.Part = &part;
        attachment.Name = DecodeAttachmentName(part, m_options);
        attachment.MediaType = GetPartMediaTypeText(part);
        attachment.Bytes = part.GetContentView();
        attachment.ContentId = ReadContentId(part);
        m_parts.Attachments.push_back(std::move(attachment));
    }

    const CMailPartNeeds& m_needs;
    const CMailReadOptions& m_options;
    CMailParts& m_parts;
};

} // namespace

CMailParts ReadMailParts(const CMimeBody& message, const CMailPartNeeds& needs, const CMailReadOptions& options)
{
    CMailParts parts;
    CBodyPieces pieces = CPartWalk(needs, options, parts).Walk(message);
    if (pieces.Plain)
        parts.Bodies.PlainText = std::move(pieces.Plain->Text);
    if (pieces.Html) {
        if (needs.HtmlText)
            parts.Bodies.HtmlText = std::move(pieces.Html->Text);
        // HtmlBytes is moved unconditionally: it is empty unless HtmlBytes was asked for, while
        // HtmlText is kept only when asked even though it was decoded to build the bytes.
        parts.Bodies.HtmlBytes = std::move(pieces.Html->Bytes);
    }
    return parts;
}

CMailBodies BuildMailBodies(const CMimeBody& message, const CMailReadOptions& options)
{
    return ReadMailParts(message, {.PlainText = true, .HtmlText = true, .HtmlBytes = true}, options).Bodies;
}

EBodyTextKind GetBodyTextKind(const CMimeBody& part, const CMailReadOptions& options)
{
    // Same test the walk makes, but the declared type is always read here.
    return IsBodyTextPart(part) ? GetDeclaredTextKind(part, options) : EBodyTextKind::None;
}

std::vector<const CMimeBody*> CollectAttachmentParts(const CMimeBody& message, const CMailReadOptions& options)
{
    std::vector<const CMimeBody*> parts;
    // The record's other contents are discarded; the pointers stay valid because they point into
    // message.
    for (const CMailAttachment& attachment : ReadMailParts(message, {.Attachments = true}, options).Attachments)
        parts.push_back(attachment.Part);
    return parts;
}

std::string_view GetPartMediaTypeText(const CMimeBody& part)
{
    // Tested before the Content-Type because an embedded digest message may have none.
    if (part.IsDigestMessage())
        return "message/rfc822";
    const char* pszType = part.GetContentType();
    return pszType ? std::string_view(pszType) : std::string_view();
}

std::string GetPartBareMediaType(const CMimeBody& part)
{
    std::string_view type = GetPartMediaTypeText(part);
    // Without a ';' find gives npos and the whole text stays: " Image/PNG ; name=x" becomes
    // "image/png".
    type = type.substr(0, type.find(';'));
    std::string strBare;
    for (const char c : type) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            strBare += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return strBare;
}

bool IsBodyTextPart(const CMimeBody& part)
{
    return part.IsText() && !part.HasAttachmentDisposition();
}

std::u16string GetBodyText(const CMimeBody& part, const CMailReadOptions& options)
{
    return DecodeMailText(part.GetContentView(), part.GetFieldParameter("Content-Type", "charset"), options);
}

std::u16string GetDeclaredContentType(const CMimeBody& part, const CMailReadOptions& options)
{
    std::u16string declared;
    for (const CMimeHeaderField& field : part.GetFields()) {
        // Every match overwrites declared, which is how the last Content-Type field wins.
        if (EqualsNoCase(field.GetFieldName(), "content-type"))
            declared = options.AnsiCodePage.ToUtf16(field.GetPlainValue());
    }
    return declared;
}

bool IsDeclaredType(std::u16string_view declaredType, std::string_view type)
{
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!declaredType.empty() && isSpace(declaredType.front()))
        declaredType.remove_prefix(1);
    while (!declaredType.empty() && isSpace(declaredType.back()))
        declaredType.remove_suffix(1);
    // Compared after trimming: "Text/Plain " trims to ten characters and matches "text/plain".
    if (declaredType.size() != type.size())
        return false;
    for (size_t i = 0; i < type.size(); ++i) {
        const char16_t c = declaredType[i];
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
        // type's byte is widened as unsigned so a byte above 0x7F is not sign-extended; a
        // character above U+00FF can never match.
        if (lower != static_cast<unsigned char>(type[i]))
            return false;
    }
    return true;
}

std::u16string GetAttachmentDisplayName(const CMimeBody& part, const CMailReadOptions& options)
{
    std::u16string strName = DecodeAttachmentName(part, options);
    // Without a U+0000 find gives npos and min keeps the whole name: "a.txt\0x" becomes "a.txt".
    strName.resize(std::min(strName.size(), strName.find(u'\0')));
    return strName;
}
