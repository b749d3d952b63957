/*
 * Reads one message's record: header texts through GetHeaderDisplayText, the parsed Date and the
 * Message-ID when asked, and one ReadMailParts walk for bodies and attachments. The overload over
 * bytes loads the message, fully only when some content is needed, builds the record over it, then
 * gives the record ownership of the message so the attachments' views stay valid. The digest is
 * taken from the raw bytes, not from the loaded message.
 */
#include "mail/mail_record.h"

#include "mail/mail_text.h"
#include "mime/mime_message.h"
#include "platform/sha256.h"

#include <new>
#include <utility>

std::optional<std::u16string> GetHeaderDisplayText(const CMimeBody& part, const char* pFieldName,
                                                   const CMailReadOptions& options)
{
    const CMimeHeaderField* pField = part.FindField(pFieldName);
    if (!pField)
        return std::nullopt;
    // Unfolded first, then decoded with the field's charset.
    return DecodeMailText(UnfoldHeaderText(pField->GetValue()), pField->GetCharset(), options);
}

namespace {

// The identifier as written, without the blanks a folded field leaves around it.
std::optional<std::u16string> ReadMessageId(const CMimeBody& message, const CMailReadOptions& options)
{
    std::optional<std::u16string> strId = GetHeaderDisplayText(message, "Message-ID", options);
    if (strId) {
        constexpr std::u16string_view kBlanks = u" \t\r\n";
        // A field that is all blanks gives an empty string but keeps its value, so the field still
        // counts as present: "\r\n <a@b> " becomes "<a@b>".
        const size_t nFirst = strId->find_first_not_of(kBlanks);
        strId = nFirst == std::u16string::npos ? std::u16string()
                                                : strId->substr(nFirst, strId->find_last_not_of(kBlanks) - nFirst + 1);
    }
    return strId;
}

} // namespace

CMailRecord BuildMailRecord(const CMimeBody& message, const CMailRecordNeeds& needs, const CMailReadOptions& options)
{
    CMailRecord record;
    record.From = GetHeaderDisplayText(message, "From", options);
    record.To = GetHeaderDisplayText(message, "To", options);
    if (needs.CopyHeaders) {
        record.Cc = GetHeaderDisplayText(message, "CC", options);
        record.Bcc = GetHeaderDisplayText(message, "BCC", options);
    }
    record.Subject = GetHeaderDisplayText(message, "Subject", options);
    record.Date = GetHeaderDisplayText(message, "Date", options);
    if (needs.PostedDate && record.Date)
        record.PostedDate = ParseMailDate(*record.Date);
    if (needs.Identity)
        record.MessageId = ReadMessageId(message, options);

    // Only the parts walk is guarded: a failed allocation there loses the bodies and attachments,
    // while the header texts read above stay in the record.
    try {
        CMailParts parts = ReadMailParts(message, needs.Parts, options);
        record.HasAttachment = parts.HasAttachment;
        record.Bodies = std::move(parts.Bodies);
        record.Attachments = std::move(parts.Attachments);
    } catch (const std::bad_alloc&) {
        // a body too big to be made wide fails this message only, and the headers
        // read so far still name it
        record.PartsRead = false;
    }
    return record;
}

CMailRecord BuildMailRecord(std::string_view bytes, const CMailRecordNeeds& needs, const CMailReadOptions& options)
{
    auto pMessage = std::make_unique<CMimeMessage>();
    const CMailPartNeeds& parts = needs.Parts;
    const bool bNeedsContent = parts.PlainText || parts.HtmlText || parts.HtmlBytes || parts.Attachments;
    const auto nLength = static_cast<int64_t>(bytes.size());
    // With no content asked for only the structure is loaded, which the walk still needs for the
    // attachment flag.
    const int64_t nLoaded =
        bNeedsContent ? pMessage->Load(bytes.data(), nLength) : pMessage->LoadStructure(bytes.data(), nLength);
    CMailRecord record = BuildMailRecord(*pMessage, needs, options);
    // Moving the unique_ptr moves no message object, so the views built into *pMessage stay valid.
    record.Message = std::move(pMessage);
    record.LoadResult = nLoaded;
    if (needs.Identity)
        record.Digest = Sha256Hex(bytes);
    return record;
}
