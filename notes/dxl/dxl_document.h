#pragma once
// One stored document as a DXL <document form='Memo'>: its items in the document's
// order, then the item $OrvaneFolder naming the folder it was exported from (DXL
// itself cannot say which folders hold a document).
//
//  - text items as <text> (line breaks as <break/>), text lists as <textlist>;
//  - date-time items as <datetime> (see FormatDxlDatetime);
//  - a text Body as rich text, one <par keepindentation='true'> per line, followed by
//    one <attachmentref> per attachment, the attachments themselves as $FILE items in
//    their places;
//  - an HTML Body (raw Body pieces of item type 21) as one <mime> stream that also
//    carries the attachments; the document then has no Body item and no $FILE items;
//  - any other raw item as base64 <rawitemdata>.

#include "notes/lnapi/notes_store_records.h"

#include <string>
#include <string_view>

// The item every exported document carries with its folder's full name ("" for a
// document in no folder).
inline constexpr std::string_view kDxlFolderItemName = "$OrvaneFolder";
// Raw item type of the pieces of an HTML body.
inline constexpr LNITEMTYPE kDxlHtmlBodyItemType = 21;

// Appends the document's DXL to out. The document must have been read with its
// attachments' bytes. Fails, appending nothing, when the document cannot be written
// as valid XML (an item or attachment name holding a character XML cannot carry, text
// that is not UTF-8, an attachment without its bytes); *pstrError then says why.
[[nodiscard]] bool AppendDxlDocument(const CStoredDocument& document, std::string_view strFolderName,
                                     std::string& out, std::string* pstrError);
