// The records that the message list, the preview and the conversion log show of a
// message: views of its mail record.
#pragma once

#include <cstdint>
#include <string>

class CMimeBody;
struct CMailReadOptions;
struct CMailRecord;

// One row of the message list.
struct CMailSummary {
    std::u16string ToText;       // To, unfolded and decoded; empty when absent
    std::u16string FromText;     // From, likewise
    std::u16string SubjectText;  // Subject, likewise
    bool HasAttachment = false;  // CMailParts::HasAttachment: Save stores a part as a file
    std::u16string DateText;     // Date as written (unfolded, decoded, not parsed)
    std::u16string FileName;     // left empty by BuildMailSummary; the caller sets it
};

// What the preview shows besides the message itself.
struct CMailPreview {
    std::u16string PlainText;        // the record's body texts (ReadMailParts)
    std::u16string HtmlText;
    std::u16string AttachmentNames;  // MakeAttachmentNames: what Save stores, joined by ","
};

// What a record must hold for each view (BuildMailRecord).
struct CMailRecordNeeds;
[[nodiscard]] CMailRecordNeeds GetSummaryNeeds();
[[nodiscard]] CMailRecordNeeds GetPreviewNeeds();

// The views of a record read with (at least) those needs.
[[nodiscard]] CMailSummary BuildMailSummary(const CMailRecord& record);
[[nodiscard]] CMailPreview BuildMailPreview(const CMailRecord& record);

// Both parse the nLength bytes at pData as a message and read its record with the
// options; malformed
// input yields empty texts where fields or parts are missing. pData need not be
// NUL-terminated.
[[nodiscard]] CMailSummary BuildMailSummary(const char* pData, int64_t nLength, const CMailReadOptions& options);
[[nodiscard]] CMailPreview BuildMailPreview(const char* pData, int64_t nLength, const CMailReadOptions& options);

// The same records of a message already loaded.
[[nodiscard]] CMailSummary BuildMailSummary(const CMimeBody& message, const CMailReadOptions& options);
[[nodiscard]] CMailPreview BuildMailPreview(const CMimeBody& message, const CMailReadOptions& options);
