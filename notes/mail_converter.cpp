#include "mail_converter.h"

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "mail/attachment_names.h"
#include "mail/html_to_text.h"
#include "mail/mail_parts.h"
#include "mail/mail_record.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"
#include "platform/utf_convert.h"

namespace {

constexpr LNITEMFLAGS kItemFlags = 4;
constexpr LNITEMOPTION kItemOption = 0x20000;
constexpr LNITEMFLAGS kRawBodyFlags = 8;
constexpr LNITEMOPTION kRawBodyOption = 0x10000;
constexpr std::u16string_view kNoMemoryText = u"not enough memory to convert the message";

void ThrowIfFailed(LNSTATUS nStatus)
{
    if (nStatus != LNNOERROR)
        throw nStatus;
}

LNString Translate(std::u16string_view strText)
{
    LNString strOut;
    ThrowIfFailed(LNStringTranslate(strText, LNCHARSET_UNICODE, &strOut));
    return strOut;
}

void AddTextItem(LNDocument& document, const char* pszName, std::u16string_view strValue)
{
    LNText text;
    ThrowIfFailed(text.SetValue(Translate(strValue), 1));
    ThrowIfFailed(document.CreateItem(pszName, text, kItemFlags, kItemOption));
}

// Form and Subject are filled by appending, the other header items by SetValue; both
// give one value.
void AddAppendedTextItem(LNDocument& document, const char* pszName, std::u16string_view strValue)
{
    LNText text;
    text << Translate(strValue);
    ThrowIfFailed(document.CreateItem(pszName, text, kItemFlags, kItemOption));
}

// The PostedDate value: the Date's instant with the Date header's own offset from UTC,
// so the zone the sender wrote travels with it (a header's offset does not say whether
// it is summer time, so none is claimed). A Date without a known zone ("-0000", none, a
// name we do not know) gives the instant in the workstation's local time and offset;
// a Date that could not be read gives the time of conversion likewise.
LNDatetime BuildPostedDate(const std::optional<CMailDate>& date)
{
    if (date && date->ZoneKnown)
        return LNDatetime::FromUnixTime(date->UtcSeconds, 0, date->ZoneOffsetMinutes * 60);
    std::optional<CLocalDateTime> local;
    if (date)
        local = ConvertToLocalTime(date->UtcSeconds);
    if (!local)
        local = GetCurrentLocalTime();
    LNDatetime value;
    ThrowIfFailed(value.SetDate(local->Month, local->Day, local->Year));
    ThrowIfFailed(value.SetTime(local->Hour, local->Minute, local->Second, 0));
    ThrowIfFailed(value.SetUtcOffset(local->UtcOffsetSeconds));
    return value;
}

} // namespace

void CMailConverter::PrepareSession()
{
    (void)NotesSession.Term(0);
    (void)NotesSession.Initialize(800, 0, nullptr, 1, nullptr);
}

CMailRecordNeeds CMailConverter::GetRecordNeeds() const
{
    CMailRecordNeeds needs;
    needs.CopyHeaders = true;
    needs.PostedDate = true;
    needs.Identity = true;
    needs.Parts.PlainText = true;
    needs.Parts.HtmlText = SaveBodyAsHtml == 0;
    needs.Parts.HtmlBytes = SaveBodyAsHtml != 0;
    needs.Parts.Attachments = true;
    return needs;
}

int CMailConverter::ConvertMessage(const char* pData, int64_t nLength, LNViewFolder folder, std::u16string* pError)
{
    try {
        const CMailRecord record = BuildMailRecord({pData, static_cast<size_t>(nLength)}, GetRecordNeeds());
        return ConvertMessage(record, std::move(folder), pError);
    } catch (const std::bad_alloc&) {
        // a message too big for the memory left fails alone; the next one may fit
        if (pError)
            *pError = kNoMemoryText;
    }
    return 0;
}

int CMailConverter::ConvertMessage(const CMailRecord& record, LNViewFolder folder, std::u16string* pError)
{
    if (!record.IsWhole()) {
        if (pError)
            *pError = record.LoadResult < 0 ? kMessageNotHeldText : kNoMemoryText;
        return 0;
    }
    LNDocument document;
    try {
        ThrowIfFailed(TargetDatabase.CreateDocument(&document));
        WriteDocument(record, document);
        ThrowIfFailed(document.Save(0));
        ThrowIfFailed(folder.FolderAddDocument(document));
        (void)document.Close();
        return 1;
    } catch (LNSTATUS nStatus) {
        if (pError) {
            char szText[512];
            (void)LNGetErrorMessageText(nStatus, szText, sizeof szText, 0);
            *pError = Utf8ToUtf16(szText);
        }
    } catch (const std::bad_alloc&) {
        if (pError)
            *pError = kNoMemoryText;
    } catch (const std::exception& error) {
        if (pError)
            *pError = Utf8ToUtf16(error.what());
    }
    (void)document.Close();
    return 0;
}

void CMailConverter::WriteDocument(const CMailRecord& record, LNDocument& document)
{
    AddAppendedTextItem(document, "Form", u"Memo");
    if (record.From)
        AddTextItem(document, "From", *record.From);
    if (record.Cc)
        AddTextItem(document, "CopyTo", *record.Cc);
    if (record.Bcc)
        AddTextItem(document, "BlindCopyTo", *record.Bcc);
    if (record.Subject)
        AddAppendedTextItem(document, "Subject", *record.Subject);
    if (record.To)
        AddTextItem(document, "SendTo", *record.To);
    if (record.Date) {
        LNDatetimes dates;
        ThrowIfFailed(dates.SetValue(BuildPostedDate(record.PostedDate)));
        ThrowIfFailed(document.CreateItem("PostedDate", dates, kItemFlags, kItemOption));
    }

    int64_t nNumber = 0;
    for (const CMailAttachment& attachment : record.Attachments) {
        const std::u16string strName = MakeAttachmentName(attachment.Name, attachment.MediaType, ++nNumber);
        ThrowIfFailed(document.CreateAttachment(Translate(strName), attachment.Bytes,
                                                attachment.Part ? GetPartBareMediaType(*attachment.Part) : std::string(),
                                                attachment.ContentId));
    }

    AddTextItem(document, "Type", u"Memo");
    AddBody(record.Bodies, document);
    // last, so that the items a reader of the mail looks at keep their places
    if (record.MessageId)
        AddTextItem(document, kMessageIdItem, *record.MessageId);
    if (!record.Digest.empty())
        AddTextItem(document, kMessageDigestItem, Utf8ToUtf16(record.Digest));
}

void CMailConverter::AddBody(const CMailBodies& bodies, LNDocument& document)
{
    if (SaveBodyAsHtml) {
        // the HTML as UTF-8 (decoded by its charset) up to its first NUL
        const std::string_view html(bodies.HtmlBytes.c_str());
        if (!html.empty()) {
            const int64_t nLength = static_cast<int64_t>(html.size());
            auto addPiece = [&](int64_t nOffset, int64_t nBytes) {
                ThrowIfFailed(document.CreateItem("Body", kHtmlBodyItemType, html.data() + nOffset, nBytes,
                                                  kRawBodyFlags, kRawBodyOption));
            };
            if (nLength < kHtmlBodySplitBytes) {
                addPiece(0, nLength);
                return;
            }
            int64_t nOffset = 0;
            do {
                addPiece(nOffset, kHtmlBodyPieceBytes);
                nOffset += kHtmlBodyPieceBytes;
            } while (nLength - nOffset > kHtmlBodyPieceBytes);
            addPiece(nOffset, nLength - nOffset);
            return;
        }
        if (!bodies.PlainText.empty())
            AddTextItem(document, "Body", bodies.PlainText);
        return;
    }

    if (!bodies.PlainText.empty()) {
        AddTextItem(document, "Body", bodies.PlainText);
        return;
    }
    if (!bodies.HtmlText.empty()) {
        const std::u16string strText = ConvertHtmlToText(bodies.HtmlText);
        if (!strText.empty())
            AddTextItem(document, "Body", strText);
    }
}
