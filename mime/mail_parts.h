// What a message's parts mean to a reader: its body texts and its attachment names.
// Shared by the preview and the Notes document writer.
#pragma once

#include <string>
#include <string_view>

class CMimeBody;
class CMimeMessage;

// The body texts of a message, built from its part tree (see BuildMailBodies).
struct CMailBodies {
    std::u16string PlainText;  // empty when no part gives plain text
    std::string HtmlBytes;     // the undecoded content bytes of the parts that give HtmlText, joined
    std::u16string HtmlText;   // empty when no part gives HTML
};

// Builds the plain text and the HTML text of a message from its tree, for each of the
// two types separately:
//  - a body text part (IsBodyTextPart) whose declared type is that type gives its text
//    (GetBodyText); a part without any Content-Type field counts as text/plain;
//  - a multipart/alternative gives the text of its last child that gives one;
//  - any other multipart gives the texts of its children that give one, joined in
//    order: plain text separated by CR LF CR LF, HTML appended as it is;
//  - every other part gives nothing.
// A multipart's kind is read from its first Content-Type field, ignoring ASCII case
// and white space at both ends.
[[nodiscard]] CMailBodies BuildMailBodies(const CMimeMessage& message);
[[nodiscard]] CMailBodies BuildMailBodies(const CMimeBody& part);

// A part that is read as body text: IsText (its first Content-Type is text, or it has
// none) and its Content-Disposition is not "attachment". A text part with a name but no
// such disposition stays body text.
[[nodiscard]] bool IsBodyTextPart(const CMimeBody& part);

// The part's content up to its first NUL byte (all of it for UTF-16), decoded by
// DecodeMailText with the charset parameter of its first Content-Type field.
[[nodiscard]] std::u16string GetBodyText(const CMimeBody& part);

// True when a declared type (GetDeclaredContentType) names the given type: ASCII case
// and white space (CR and LF included) at both ends are ignored. type is lower case,
// e.g. "text/plain".
[[nodiscard]] bool IsDeclaredType(std::u16string_view declaredType, std::string_view type);

// The attachment name shown for a part: the Content-Type name, else the
// Content-Disposition filename, each plain or in RFC 2231 form, unfolded and decoded
// with the charset of the field or of the RFC 2231 form. Empty when the part has none.
[[nodiscard]] std::u16string GetAttachmentDisplayName(const CMimeBody& part);
