#pragma once
// The MIME stream of a document whose Body is HTML: the importer builds the Body (and
// the attachments) from it. The HTML goes as text/html, charset UTF-8,
// quoted-printable with every line break quoted, so it decodes to exactly the bytes
// given; each attachment follows as a base64 part of a multipart/mixed stream. Only
// US-ASCII comes out, so the stream fits any XML document.

#include "notes/lnapi/ln_attachment.h"

#include <span>
#include <string>
#include <string_view>

// The HTML as UTF-8: unchanged when it is well-formed UTF-8; otherwise decoded by the
// converter's own rule for message text (the bytes were stored without a charset).
[[nodiscard]] std::string HtmlBodyAsUtf8(std::string_view html);

// Appends the base64 form of bytes (lines of 76 characters, CR LF after each) to out,
// encoding in place.
void AppendBase64(std::string& out, std::string_view bytes);

// strBoundaryTag makes the multipart boundary unique to the document (its UNID).
// Each attachment must hold its content (read with it).
[[nodiscard]] std::string BuildHtmlMimeStream(std::string_view htmlUtf8, std::span<const LNAttachment> attachments,
                                              std::string_view strBoundaryTag);
