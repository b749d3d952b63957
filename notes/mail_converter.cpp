#include "mail_converter.h"

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "mail/mail_parts.h"
#include "mail/mail_summary.h"
#include "mime/mime_message.h"
#include "mail/attachment_names.h"
#include "mail/html_to_text.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"
#include "mail/mail_date.h"
#include "platform/utf_convert.h"

namespace {

constexpr LNITEMFLAGS kItemFlags = 4;
constexpr LNITEMOPTION kItemOption = 0x20000;
constexpr LNITEMFLAGS kRawBodyFlags = 8;
constexpr LNITEMOPTION kRawBodyOption = 0x10000;

// A step of the document that failed outside the Notes calls (an attachment's temp
// file); it ends the document as a raised status does.
struct CDocumentFailure {
    std::string strText;
};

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

// The PostedDate value: the Date's instant as the workstation's local time, with that
// time's offset from UTC. A Date that cannot be read gives the time of conversion.
LNDatetime BuildPostedDate(std::u16string_view strDateText)
{
    std::optional<CLocalDateTime> local;
    if (const std::optional<CMailDate> date = ParseMailDate(strDateText))
        local = ConvertToLocalTime(date->m_nUtcSeconds);
    if (!local)
        local = GetCurrentLocalTime();
    LNDatetime value;
    ThrowIfFailed(value.SetDate(local->m_nMonth, local->m_nDay, local->m_nYear));
    ThrowIfFailed(value.SetTime(local->m_nHour, local->m_nMinute, local->m_nSecond, 0));
    ThrowIfFailed(value.SetUtcOffset(local->m_nUtcOffsetSeconds));
    return value;
}

} // namespace

void CMailConverter::PrepareSession()
{
    (void)NotesSession.Term(0);
    (void)NotesSession.Initialize(800, 0, nullptr, 1, nullptr);
}

int CMailConverter::ConvertMessage(const char* pData, int64_t nLength, LNViewFolder folder, std::u16string* pError)
{
    CMimeMessage message;
    if (message.Load(pData, nLength) < 0) {
        if (pError)
            *pError = kMessageNotHeldText;
        return 0;
    }
    return ConvertMessage(message, std::move(folder), pError);
}

int CMailConverter::ConvertMessage(const CMimeMessage& message, LNViewFolder folder, std::u16string* pError)
{
    LNDocument document;
    try {
        ThrowIfFailed(TargetDatabase.CreateDocument(&document));
        WriteDocument(message, document);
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
    } catch (const CDocumentFailure& failure) {
        if (pError)
            *pError = Utf8ToUtf16(failure.strText);
    } catch (const std::bad_alloc&) {
        // a message too big for the memory left fails alone; the next one may fit
        if (pError)
            *pError = u"not enough memory to convert the message";
    } catch (const std::exception& error) {
        if (pError)
            *pError = Utf8ToUtf16(error.what());
    }
    (void)document.Close();
    return 0;
}

void CMailConverter::WriteDocument(const CMimeMessage& message, LNDocument& document)
{
    AddAppendedTextItem(document, "Form", u"Memo");
    if (message.GetFrom())
        AddTextItem(document, "From", GetHeaderDisplayText(message, "From"));
    if (message.GetCc())
        AddTextItem(document, "CopyTo", GetHeaderDisplayText(message, "CC"));
    if (message.GetBcc())
        AddTextItem(document, "BlindCopyTo", GetHeaderDisplayText(message, "BCC"));
    if (message.GetSubject())
        AddAppendedTextItem(document, "Subject", GetHeaderDisplayText(message, "Subject"));
    if (message.GetTo())
        AddTextItem(document, "SendTo", GetHeaderDisplayText(message, "To"));
    if (message.GetDate()) {
        LNDatetimes dates;
        ThrowIfFailed(dates.SetValue(BuildPostedDate(GetHeaderDisplayText(message, "Date"))));
        ThrowIfFailed(document.CreateItem("PostedDate", dates, kItemFlags, kItemOption));
    }

    int64_t nNumber = 0;
    for (const CMimeBody* pPart : CollectAttachmentParts(message))
        AddAttachment(*pPart, ++nNumber, document);

    AddTextItem(document, "Type", u"Memo");
    AddBody(message, document);
}

void CMailConverter::AddAttachment(const CMimeBody& part, int64_t nNumber, LNDocument& document)
{
    const std::u16string strName = MakeAttachmentName(DecodeAttachmentName(part), GetPartMediaTypeText(part), nNumber);

    std::string strError;
    if (!m_attachmentDir.Create(strError))
        throw CDocumentFailure{strError};
    std::optional<CAttachmentTempFile> file = m_attachmentDir.WriteFile(part.GetContentView(), strError);
    if (!file)
        throw CDocumentFailure{strError};
    // CreateAttachment copies the bytes into the document; the file is deleted as soon
    // as it returns (or raises), when `file` goes out of scope
    ThrowIfFailed(document.CreateAttachment(LNString(file->GetPath()), Translate(strName), 1));
}

void CMailConverter::AddBody(const CMimeMessage& message, LNDocument& document)
{
    const CMailBodies bodies = BuildMailBodies(message);
    if (SaveBodyAsHtml) {
        // the bytes before the first NUL, exactly as the message holds them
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

void CMailConverter::EndRun()
{
    (void)m_attachmentDir.Remove();
}
