/*
 * Picks a message's plain and HTML body texts from its part tree, and gives attachments their
 * display names. BuildMailBodies walks the tree once for each kind through PickBody. PickBody
 * recurses into multiparts and leaves the test of a single part to IsBodyTextPart, IsDeclaredType
 * and GetBodyText. The two walks share no state.
 */
#include "mail_parts.h"

#include "mail_summary.h"
#include "mail_text.h"
#include "mime_char.h"
#include "mime_message.h"

#include <optional>

namespace {

enum class BodyKind { Plain, Html };

// The text one subtree gives for one kind; nullopt when it gives none (an empty text
// part still gives one).
struct CBodyPiece {
    std::u16string Text;
    // Filled only for HTML pieces; a plain piece leaves it empty, so joining plain pieces adds
    // nothing here.
    std::string Bytes;
};

bool IsAlternative(const CMimeBody& part)
{
    const CMimeHeaderField* pField = part.FindField("Content-Type");
    return pField && EqualsNoCase(TrimMimeSpace(pField->GetPlainValue()), "multipart/alternative");
}

std::optional<CBodyPiece> PickBody(const CMimeBody& part, BodyKind kind)
{
    if (part.GetMediaType() == MediaMultipart) {
        const auto& children = part.GetChildren();
        if (IsAlternative(part)) {
            // Walking from the back makes the last child that gives this kind win, since a
            // multipart/alternative lists its preferred form last. A child that gives nothing
            // passes the choice to the one before it.
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                if (auto piece = PickBody(**it, kind))
                    return piece;
            }
            return std::nullopt;
        }
        // Stays nullopt until some child gives a piece, so a multipart with no matching child
        // gives nothing rather than an empty text.
        std::optional<CBodyPiece> joined;
        for (const auto& pChild : children) {
            std::optional<CBodyPiece> piece = PickBody(*pChild, kind);
            if (!piece)
                continue;
            if (!joined) {
                joined = std::move(piece);
                continue;
            }
            // The separator goes only between pieces and only for plain text: parts "a" and "b"
            // give "a\r\n\r\nb", but HTML "<p>a" and "<p>b" give "<p>a<p>b".
            if (kind == BodyKind::Plain)
                joined->Text += u"\r\n\r\n";
            joined->Text += piece->Text;
            joined->Bytes += piece->Bytes;
        }
        return joined;
    }

    if (!IsBodyTextPart(part))
        return std::nullopt;
    // A part without any Content-Type field is plain text (RFC 2045): an old non-MIME
    // message must not lose its text.
    const bool bMatches = part.FindField("Content-Type") == nullptr
                              ? kind == BodyKind::Plain
                              : IsDeclaredType(GetDeclaredContentType(part),
                                               kind == BodyKind::Plain ? "text/plain" : "text/html");
    if (!bMatches)
        return std::nullopt;
    CBodyPiece piece;
    piece.Text = GetBodyText(part);
    if (kind == BodyKind::Html)
        piece.Bytes.assign(part.GetContentView());
    return piece;
}

} // namespace

CMailBodies BuildMailBodies(const CMimeBody& part)
{
    CMailBodies bodies;
    if (auto plain = PickBody(part, BodyKind::Plain))
        bodies.PlainText = std::move(plain->Text);
    if (auto html = PickBody(part, BodyKind::Html)) {
        bodies.HtmlText = std::move(html->Text);
        bodies.HtmlBytes = std::move(html->Bytes);
    }
    return bodies;
}

CMailBodies BuildMailBodies(const CMimeMessage& message)
{
    // The message is read as its root part, so both overloads share one walk.
    return BuildMailBodies(static_cast<const CMimeBody&>(message));
}

bool IsBodyTextPart(const CMimeBody& part)
{
    return part.IsText() && !part.HasAttachmentDisposition();
}

std::u16string GetBodyText(const CMimeBody& part)
{
    return DecodeMailText(part.GetContentView(), part.GetFieldParameter("Content-Type", "charset"));
}

bool IsDeclaredType(std::u16string_view declaredType, std::string_view type)
{
    // Trims space and 0x09-0x0D, then folds ASCII upper case in the declared text only: u"
    // Text/HTML\r\n" matches "text/html". A length mismatch after trimming fails at once.
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!declaredType.empty() && isSpace(declaredType.front()))
        declaredType.remove_prefix(1);
    while (!declaredType.empty() && isSpace(declaredType.back()))
        declaredType.remove_suffix(1);
    if (declaredType.size() != type.size())
        return false;
    for (size_t i = 0; i < type.size(); ++i) {
        const char16_t c = declaredType[i];
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
        if (lower != static_cast<unsigned char>(type[i]))
            return false;
    }
    return true;
}

std::u16string GetAttachmentDisplayName(const CMimeBody& part)
{
    std::string strCharset;
    const std::string strName = part.GetAttachmentName(&strCharset);
    return DecodeMailText(UnfoldHeaderText(strName), strCharset);
}
