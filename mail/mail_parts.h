// What a message's parts mean to a reader: its body texts, the parts kept as
// attachments and their names. The preview and the Notes document writer both read a
// message by these rules, so what one shows the other stores.
#pragma once

#include "mail/mail_read_options.h"

#include <string>
#include <string_view>
#include <vector>

class CMimeBody;

// The body texts of a message, built from its part tree (see BuildMailBodies).
struct CMailBodies {
    std::u16string PlainText;  // empty when no part gives plain text
    std::string HtmlBytes;     // HtmlText as UTF-8 (its <meta> charsets say so too)
    std::u16string HtmlText;   // empty when no part gives HTML
};

// What a walk of the part tree reads beyond the attachment flag, which it always
// finds. Each part is classified once; a text is decoded only when asked for.
struct CMailPartNeeds {
    bool PlainText = false;    // CMailBodies::PlainText
    bool HtmlText = false;     // CMailBodies::HtmlText
    bool HtmlBytes = false;    // CMailBodies::HtmlBytes
    bool Attachments = false;  // CMailParts::Attachments
};

// One part kept as a file, with what the writer stores and the preview lists of it.
struct CMailAttachment {
    const CMimeBody* Part = nullptr;  // inside the message the walk read
    std::u16string Name;              // DecodeAttachmentName: may be empty, may hold U+0000
    std::string_view MediaType;       // GetPartMediaTypeText
    std::string_view Bytes;           // the decoded content, inside the message
    std::string ContentId;            // Content-ID without its angle brackets; may be empty
};

// What one walk of a message's part tree gives.
struct CMailParts {
    // Some part is kept as a file (Attachments holds it when asked for), or a body text
    // part has a name: what the list marks is what Save stores.
    bool HasAttachment = false;
    CMailBodies Bodies;          // the texts asked for, by the body rules below
    // The parts kept as files, in part order: every leaf part that gives no body text
    // and is an attachment (IsAttachment) or not text at all (pictures, forwarded and
    // digest messages, ...). A multipart that could not be split into parts but holds
    // bytes counts as such a leaf, so its bytes are not lost.
    std::vector<CMailAttachment> Attachments;
};

// Walks the part tree once. The body texts are built for each of the two types
// separately:
//  - a part that gives body text of that type (GetBodyTextKind) gives its text
//    (GetBodyText; GetHtmlBodyText for HTML);
//  - a multipart/alternative gives the text of its last child that gives a text that is
//    not blank (empty or only white space): a blank alternative, such as an empty part
//    after a stray delimiter, never hides an earlier one; when every child's text is
//    blank, the last child that gives one;
//  - any other multipart gives the texts of its children that give one, joined in
//    order: plain text separated by CR LF CR LF, HTML appended as it is;
//  - every other part gives nothing.
// A multipart's kind is read from its first Content-Type field, ignoring ASCII case
// and white space at both ends. The views in the result point into message.
[[nodiscard]] CMailParts ReadMailParts(const CMimeBody& message, const CMailPartNeeds& needs,
                                       const CMailReadOptions& options);

// Both body texts and the HTML bytes (ReadMailParts).
[[nodiscard]] CMailBodies BuildMailBodies(const CMimeBody& message, const CMailReadOptions& options);

enum class EBodyTextKind { None, Plain, Html };

// What a leaf part gives to the body: Plain or Html when it is a body text part
// (IsBodyTextPart) declared text/plain or text/html (a part without any Content-Type
// field counts as text/plain, except an embedded message of a digest, which is not
// text); None for every other part.
[[nodiscard]] EBodyTextKind GetBodyTextKind(const CMimeBody& part, const CMailReadOptions& options);

// The parts ReadMailParts keeps as files.
[[nodiscard]] std::vector<const CMimeBody*> CollectAttachmentParts(const CMimeBody& message,
                                                                   const CMailReadOptions& options);

// The media type a kept part is stored as: its Content-Type value, "message/rfc822"
// for an embedded message of a digest, empty when it has no Content-Type. The view
// points into the part's field (or is a constant), so it lives as long as the part.
[[nodiscard]] std::string_view GetPartMediaTypeText(const CMimeBody& part);
// Its "type/subtype" alone, in lower case, without parameters or white space ("image/png").
[[nodiscard]] std::string GetPartBareMediaType(const CMimeBody& part);

// A part that is read as body text: IsText (its first Content-Type is text, or it has
// none and is no embedded message of a digest) and its Content-Disposition is not
// "attachment". A text part with a name but no such disposition stays body text.
[[nodiscard]] bool IsBodyTextPart(const CMimeBody& part);

// The part's content up to its first NUL byte (all of it for UTF-16), decoded by
// DecodeMailText with the charset parameter of its first Content-Type field.
[[nodiscard]] std::u16string GetBodyText(const CMimeBody& part, const CMailReadOptions& options);

// The part's declared type: the value without parameters of its LAST Content-Type
// field, as wide text (the options' ANSI code page); empty when it has none. Compare it with
// IsDeclaredType.
[[nodiscard]] std::u16string GetDeclaredContentType(const CMimeBody& part, const CMailReadOptions& options);

// True when a declared type (GetDeclaredContentType) names the given type: ASCII case
// and white space (CR and LF included) at both ends are ignored. type is lower case,
// e.g. "text/plain".
[[nodiscard]] bool IsDeclaredType(std::u16string_view declaredType, std::string_view type);

// The attachment name shown for a part: DecodeAttachmentName up to its first U+0000
// (a name is shown as far as it can be). Empty when the part has none.
[[nodiscard]] std::u16string GetAttachmentDisplayName(const CMimeBody& part, const CMailReadOptions& options);
