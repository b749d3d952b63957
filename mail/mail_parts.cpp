#include "mail/mail_parts.h"

#include "mail/mail_summary.h"
#include "mail/mail_text.h"
#include "mime/mime_char.h"
#include "mime/mime_message.h"

#include <algorithm>
#include <optional>

namespace {

// The text one subtree gives for one kind; nullopt when it gives none (an empty text
// part still gives one).
struct CBodyPiece {
    std::u16string Text;
    std::string Bytes;
};

bool IsBlank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); });
}

std::optional<CBodyPiece> PickBody(const CMimeBody& part, EBodyTextKind kind)
{
    if (part.GetMediaType() == MediaMultipart) {
        const auto& children = part.GetChildren();
        if (part.HasContentTypeValue("multipart/alternative")) {
            std::optional<CBodyPiece> lastBlank;
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                std::optional<CBodyPiece> piece = PickBody(**it, kind);
                if (!piece)
                    continue;
                if (!IsBlank(piece->Text))
                    return piece;
                if (!lastBlank)
                    lastBlank = std::move(piece);
            }
            return lastBlank;
        }
        std::optional<CBodyPiece> joined;
        for (const auto& pChild : children) {
            std::optional<CBodyPiece> piece = PickBody(*pChild, kind);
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

    if (GetBodyTextKind(part) != kind)
        return std::nullopt;
    CBodyPiece piece;
    piece.Text = GetBodyText(part);
    if (kind == EBodyTextKind::Html)
        piece.Bytes.assign(part.GetContentView());
    return piece;
}

void CollectAttachmentPartsOf(const CMimeBody& part, std::vector<const CMimeBody*>& parts)
{
    const auto& children = part.GetChildren();
    if (part.GetMediaType() == MediaMultipart) {
        if (children.empty() && part.GetContentLength() > 0)
            parts.push_back(&part);
        // the parser nests no deeper than kMaxMultipartDepth, so neither does this
        for (const auto& pChild : children)
            CollectAttachmentPartsOf(*pChild, parts);
        return;
    }
    if (GetBodyTextKind(part) == EBodyTextKind::None && (part.IsAttachment() || !part.IsText()))
        parts.push_back(&part);
}

} // namespace

CMailBodies BuildMailBodies(const CMimeBody& part)
{
    CMailBodies bodies;
    if (auto plain = PickBody(part, EBodyTextKind::Plain))
        bodies.PlainText = std::move(plain->Text);
    if (auto html = PickBody(part, EBodyTextKind::Html)) {
        bodies.HtmlText = std::move(html->Text);
        bodies.HtmlBytes = std::move(html->Bytes);
    }
    return bodies;
}

CMailBodies BuildMailBodies(const CMimeMessage& message)
{
    return BuildMailBodies(static_cast<const CMimeBody&>(message));
}

EBodyTextKind GetBodyTextKind(const CMimeBody& part)
{
    if (!IsBodyTextPart(part))
        return EBodyTextKind::None;
    // A part without any Content-Type field is plain text (RFC 2045): an old non-MIME
    // message must not lose its text.
    if (part.FindField("Content-Type") == nullptr)
        return EBodyTextKind::Plain;
    const std::u16string strDeclared = GetDeclaredContentType(part);
    if (IsDeclaredType(strDeclared, "text/plain"))
        return EBodyTextKind::Plain;
    if (IsDeclaredType(strDeclared, "text/html"))
        return EBodyTextKind::Html;
    return EBodyTextKind::None;
}

std::vector<const CMimeBody*> CollectAttachmentParts(const CMimeBody& message)
{
    std::vector<const CMimeBody*> parts;
    CollectAttachmentPartsOf(message, parts);
    return parts;
}

std::string GetPartMediaTypeText(const CMimeBody& part)
{
    if (part.IsDigestMessage())
        return "message/rfc822";
    const char* pszType = part.GetContentType();
    return pszType ? pszType : "";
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
