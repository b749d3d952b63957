#pragma once
// A message's "Memo" document made ready to be written: every item and attachment in
// the order they go into the document, each text translated, each attachment named,
// the PostedDate built and the HTML body cut into its pieces. Making one needs no
// database, so the conversion makes them on the reading threads and the thread that
// owns the database only writes them (CMailConverter::WriteMessage).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"

struct CMailRecord;

// An HTML body of this many bytes or more is stored as several raw Body items of
// kHtmlBodyPieceBytes each (the last one holding the rest).
inline constexpr int64_t kHtmlBodySplitBytes = 65534;
inline constexpr int64_t kHtmlBodyPieceBytes = 32768;
// The item type number of a raw HTML body piece.
inline constexpr LNITEMTYPE kHtmlBodyItemType = 21;

// The message's identity on its document: the Message-ID field (which also lets Notes
// thread conversations) and the SHA-256 of the message's bytes in hex, by which a run
// that skips existing messages knows a message it filed before.
inline constexpr const char* kMessageIdItem = "$MessageID";
inline constexpr const char* kMessageDigestItem = "$OrvaneDigest";

// The reason logged for a message that memory ran out on while it was converted.
inline constexpr std::u16string_view kNoMemoryToConvertText = u"not enough memory to convert the message";

enum class EPreparedItemKind { Text, Datetimes, Raw, Attachment };

// One item or attachment of the document. Only the fields of its kind are filled.
struct CPreparedItem {
    EPreparedItemKind Kind = EPreparedItemKind::Text;
    const char* Name = "";  // the item's name (a literal); attachments: unused
    LNITEMFLAGS Flags = 0;
    LNITEMOPTION Option = 0;
    LNText Text;
    LNDatetimes Datetimes;
    LNITEMTYPE RawType = 0;
    std::string RawBytes;
    LNString AttachmentName;
    // The attachment's bytes: a view into the message of the record the document was
    // prepared from, which must outlive the document.
    std::string_view AttachmentBytes;
    std::string MediaType;
    std::string ContentId;
};

struct CPreparedDocument {
    // Not empty when preparing failed (memory ran out, a value the store refuses): the
    // reason, and the message must not be written.
    std::u16string FailureText;
    std::vector<CPreparedItem> Items;  // in the order they are created
};

// Prepares the document of a whole record (CMailRecord::IsWhole), read with the needs
// CMailConverter::GetRecordNeeds gives for bBodyAsHtml. Never throws: a failure is
// kept in FailureText. Reads only the record, so several threads may prepare at once.
[[nodiscard]] CPreparedDocument PrepareDocument(const CMailRecord& record, bool bBodyAsHtml);
