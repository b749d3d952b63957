#pragma once
// What the preview's browser shows for a page file: a message copy (".mht") becomes
// its HTML body, else its plain text as preformatted text, with the images its HTML
// names by "cid:" taken from the message's own parts; any other file is read as an
// HTML page. The page never gets the raw message source, and every page carries a
// content policy that lets it load nothing but those parts.

#include "mail/mail_read_options.h"

#include <QByteArray>
#include <QString>

class CMimeBody;
struct CMailBodies;

#include <map>
#include <memory>
#include <string>

// One part of a message that a page may load by its Content-ID.
struct CPreviewPart {
    QByteArray ContentType;  // a media type made of safe characters only
    QByteArray Content;      // the part's transfer-decoded bytes
};

struct CPreviewDocument {
    QByteArray Html;  // UTF-8, beginning with the content policy
    // By Content-ID without its angle brackets, as a "cid:" URL names it.
    std::map<std::string, CPreviewPart> PartsByContentId;

    // The part a "cid:" URL names (its text after "cid:", percent-encoded or not);
    // null when the message has no such part.
    [[nodiscard]] const CPreviewPart* FindPart(const QString& strCidPath) const;
};

// The page the content policy and encoding declaration open: the page may show
// its own inline styles and the images of its message, nothing else.
[[nodiscard]] QByteArray PreviewPageHead();

// The document for the bytes of a message copy (one trailing NUL allowed), read with options.
[[nodiscard]] CPreviewDocument BuildMessageDocument(const QByteArray& message, const CMailReadOptions& options);
// The same for a message already parsed, with its body texts (CMailBodies::PlainText
// and HtmlText) read from it: the preview parses a message once.
[[nodiscard]] CPreviewDocument BuildMessageDocument(const CMimeBody& message, const CMailBodies& bodies);
// The document for an HTML page file (its encoding by byte-order mark or meta tag).
[[nodiscard]] CPreviewDocument BuildHtmlDocument(const QByteArray& page);
// The document for plain text, shown preformatted and escaped.
[[nodiscard]] CPreviewDocument BuildTextDocument(const QString& strText);

// The document of the page file at strPath: by BuildMessageDocument (with the
// environment's options) when its name ends in ".mht" (any case), else by
// BuildHtmlDocument. A file that cannot be read gives a page that says so.
[[nodiscard]] CPreviewDocument LoadPreviewDocument(const QString& strPath);
