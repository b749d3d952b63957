// One message as the rest of the program reads it: loaded once from its bytes, its
// header texts decoded once, its Date parsed once, its body texts and its attachments
// chosen by one walk of the part tree. The message list, the preview, the document
// writer, the conversion log and the command line all read this record, so nothing
// classifies or decodes a part a second time.
#pragma once

#include "mail/mail_date.h"
#include "mail/mail_parts.h"
#include "mail/mail_read_options.h"
#include "mime/mime_message.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What BuildMailRecord reads beyond the header texts To, From, Subject and Date and
// the attachment flag, which it always reads. A reader asks only for what it uses.
struct CMailRecordNeeds {
    bool CopyHeaders = false;  // Cc and Bcc
    bool PostedDate = false;   // the Date header parsed (CMailRecord::PostedDate)
    bool Identity = false;     // the Message-ID field and the digest of the bytes
    CMailPartNeeds Parts;      // body texts and attachments
};

// A message record. Move-only: the attachments' bytes are views into Message.
struct CMailRecord {
    // The loaded message; null only in a record built over a message the caller keeps.
    // When the needs ask for no body text and no attachment, only its fields and part
    // tree are loaded: no part has content.
    std::unique_ptr<CMimeMessage> Message;
    // The result of loading it: below 0 when its parts could not be held in memory (the
    // record then holds what was loaded, and must not be written as a whole message).
    int64_t LoadResult = 0;

    // Header texts (GetHeaderDisplayText): no value when the message has no such field;
    // Cc and Bcc only when asked for.
    std::optional<std::u16string> From;
    std::optional<std::u16string> To;
    std::optional<std::u16string> Cc;
    std::optional<std::u16string> Bcc;
    std::optional<std::u16string> Subject;
    std::optional<std::u16string> Date;  // as written: unfolded and decoded, not parsed
    // The Date header as an instant, when asked for and it could be read.
    std::optional<CMailDate> PostedDate;
    // When asked for: the Message-ID field as written (unfolded), and the SHA-256 of
    // the bytes the record was built from (empty when built over a loaded message).
    std::optional<std::u16string> MessageId;
    std::string Digest;

    bool HasAttachment = false;                // CMailParts::HasAttachment
    CMailBodies Bodies;                        // the body texts asked for
    std::vector<CMailAttachment> Attachments;  // when asked for; views into Message
    // False when memory ran out while the body texts or attachments were read: the
    // header texts are there, Bodies and Attachments are empty.
    bool PartsRead = true;

    // Loaded whole and read whole: only such a record may be written as a message.
    [[nodiscard]] bool IsWhole() const { return LoadResult >= 0 && PartsRead; }
};

// Loads the bytes (a NUL after them is not needed) and reads the record. Malformed
// input yields what was loaded: absent fields have no value, missing parts give no
// text and no attachment.
[[nodiscard]] CMailRecord BuildMailRecord(std::string_view bytes, const CMailRecordNeeds& needs,
                                          const CMailReadOptions& options);

// The same over a message the caller loaded and keeps: Message stays null and the
// record's views point into message, which must outlive it. LoadResult is 0.
[[nodiscard]] CMailRecord BuildMailRecord(const CMimeBody& message, const CMailRecordNeeds& needs,
                                          const CMailReadOptions& options);

// A header field of the part as display text: unfolded and decoded with the charset
// of its encoded words; no value when the part has no such field.
[[nodiscard]] std::optional<std::u16string> GetHeaderDisplayText(const CMimeBody& part, const char* pFieldName,
                                                                       const CMailReadOptions& options);
