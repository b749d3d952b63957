#pragma once
// The MIME stream of a document whose Body is HTML: the importer builds the Body (and
// the attachments) from it. The HTML goes as text/html, charset UTF-8,
// quoted-printable with every line break quoted, so it decodes to exactly the bytes
// given. An attachment the HTML shows (its Content-ID named by a "cid:" URL) goes with
// it in a multipart/related; type="text/html"; the other attachments follow as base64
// parts of a multipart/mixed around it. Only US-ASCII comes out, so the stream fits any
// XML document.

#include "mail/mail_read_options.h"
#include "notes/lnapi/ln_attachment.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

// The HTML as UTF-8 declaring UTF-8 in its <meta>: unchanged as the converter now
// stores it; a body an older converter stored as the message's bytes is decoded by
// the rule of GetHtmlBodyText without a part charset (DecodeHtmlBytes), and a <meta>
// naming another charset is made to say UTF-8.
[[nodiscard]] std::string HtmlBodyAsUtf8(std::string_view html, const CMailReadOptions& options);

// An attachment's name as the export writes it: a name an older converter stored
// with a character XML cannot carry (U+FFFE, a control character, bytes that are not
// UTF-8) is repaired by the converter's own rule, MakeSafeFileName.
[[nodiscard]] std::string ExportedAttachmentName(const LNAttachment& attachment);

// Called with the output text after each large piece of an attachment: the owner may
// write it out and empty it, so a large attachment is never held twice.
using CDxlDrain = std::function<void(std::string&)>;

// Appends the base64 form of bytes (lines of 76 characters, CR LF after each) to out,
// encoding in place.
void AppendBase64(std::string& out, std::string_view bytes);
// The same in pieces of about a megabyte, calling drain (when set) after each.
void AppendBase64(std::string& out, std::string_view bytes, const CDxlDrain& drain);

// Appends the MIME stream as the character data of a <mime> element (one or more
// CDATA sections). strBoundaryTag makes the multipart boundary unique to the document
// (its UNID). Each attachment must hold its content (read with it).
void AppendHtmlMimeStream(std::string& out, std::string_view htmlUtf8, std::span<const LNAttachment> attachments,
                          std::string_view strBoundaryTag, const CDxlDrain& drain);
