#pragma once
// One stored document as a DXL <document form='Memo'>: its items in the document's
// order, then the item $OrvaneFolder naming the folder it was exported from (DXL
// itself cannot say which folders hold a document).
//
//  - a <noteinfo> with the document's universal ID, so the importer can tell a document
//    it already holds; the Form item as the document's form attribute only;
//  - text items as <text> (line breaks as <break/>), text lists as <textlist>; the
//    recipients (SendTo, CopyTo, BlindCopyTo) one entry per address;
//  - summary items within kMaxDxlSummaryItemBytes each and kMaxDxlSummaryBytes in all;
//  - date-time items as <datetime> (see FormatDxlDatetime);
//  - a text Body as rich text, one <par keepindentation='true'> per line in a
//    monospace font, followed by one <attachmentref> (with an icon) per attachment, the
//    attachments themselves as $FILE items in their places; a document with
//    attachments but no text Body gets a Body of the references alone;
//  - an HTML Body (raw Body pieces of item type 21) as one <mime> stream that also
//    carries the attachments; the document then has no Body item and no $FILE items;
//  - any other raw item as base64 <rawitemdata>.

#include "notes/dxl/dxl_mime_stream.h"
#include "notes/lnapi/notes_store_records.h"

#include <string>
#include <string_view>

// The item every exported document carries with its folder's full name ("" for a
// document in no folder).
inline constexpr std::string_view kDxlFolderItemName = "$OrvaneFolder";
// Below Notes' limits of 32 KB for one summary item and 64 KB for a document's summary
// data, with room for its own overhead; an item past either is written without the
// summary flag (it is then not shown in views, but kept whole).
inline constexpr size_t kMaxDxlSummaryItemBytes = 30 * 1024;
inline constexpr size_t kMaxDxlSummaryBytes = 60 * 1024;
// The icon an attachment reference shows in a Body: a 32 x 32 page, PNG, base64.
inline constexpr std::string_view kDxlAttachmentIconPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAV0lEQVR42u3XsQ0AIAwDQaajziQMxohpYII0jguQPpL7k+wmY3DFRcRRYwNkphQLogOwILqANsIBaCFcABkB4CnAXFsKFbABKmADVMAGqADA/wBneHaru/7iVyXWYf6pAAAAAElFTkSuQmCC";
// Raw item type of the pieces of an HTML body.
inline constexpr LNITEMTYPE kDxlHtmlBodyItemType = 21;

// Appends the document's DXL to out. The document must have been read with its
// attachments' bytes. An attachment name holding what XML cannot carry (an older
// converter kept U+FFFE) is repaired by the converter's file-name rule. Fails,
// appending nothing, when the document cannot be written as valid XML (a universal ID
// that is not 32 hex digits, an item name holding a character XML cannot carry, text
// that is not UTF-8, an attachment without its bytes); *pstrError then says why.
// A document id for a message: any byte that is no printable ASCII (or a backslash)
// shown as \xNN, so a crafted id cannot reach a terminal or log as it is.
[[nodiscard]] std::string DescribeDocumentId(std::string_view strId);

// Stored bytes that are not UTF-8 are read with options. drain, when set, is called with out after each large piece of an attachment (see
// CDxlDrain), once the document has been checked.
[[nodiscard]] bool AppendDxlDocument(const CStoredDocument& document, std::string_view strFolderName,
                                     const CMailReadOptions& options, std::string& out, std::string* pstrError, const CDxlDrain& drain = {});
