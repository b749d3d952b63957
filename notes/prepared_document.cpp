/*
 * Turns a whole CMailRecord into a CPreparedDocument without touching a database. BuildDocument
 * calls CDocumentBuilder in document order, and each builder call appends one CPreparedItem to
 * Items, filling only the fields of its kind. A failed translation or date-time throws an LNSTATUS
 * through ThrowIfFailed. PrepareDocument catches that, a memory failure or another standard
 * exception, keeps the reason in FailureText and empties Items, so a caller gets either every item
 * or none.
 */
#include "prepared_document.h"

#include <exception>
#include <new>
#include <optional>

#include "mail/attachment_naming.h"
#include "mail/html_to_text.h"
#include "mail/mail_parts.h"
#include "mail/mail_record.h"
#include "notes/lnapi/ln_status.h"
#include "notes/posted_date.h"
#include "platform/utf_convert.h"

namespace {

// Text and date-time items share this flags and option pair; the raw HTML body pieces get the pair
// below.
constexpr LNITEMFLAGS kItemFlags = 4;
constexpr LNITEMOPTION kItemOption = 0x20000;
constexpr LNITEMFLAGS kRawBodyFlags = 8;
constexpr LNITEMOPTION kRawBodyOption = 0x10000;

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

// Keeps a reference to the document, which must outlive the builder.
class CDocumentBuilder {
public:
    explicit CDocumentBuilder(CPreparedDocument& document) : m_document(document) {}

    void AddText(const char* pszName, std::u16string_view strValue)
    {
        CPreparedItem& item = Add(EPreparedItemKind::Text, pszName, kItemFlags, kItemOption);
        ThrowIfFailed(item.Text.SetValue(Translate(strValue), 1));
    }
    void AddDatetime(const char* pszName, const LNDatetime& value)
    {
        CPreparedItem& item = Add(EPreparedItemKind::Datetimes, pszName, kItemFlags, kItemOption);
        ThrowIfFailed(item.Datetimes.SetValue(value));
    }
    void AddRaw(const char* pszName, std::string_view bytes)
    {
        CPreparedItem& item = Add(EPreparedItemKind::Raw, pszName, kRawBodyFlags, kRawBodyOption);
        item.RawType = kHtmlBodyItemType;
        item.RawBytes = bytes;
    }
    void AddAttachment(std::u16string_view strName, std::string_view bytes, std::string strMediaType,
                       std::string strContentId)
    {
        // An attachment has no item name, flags or option; its bytes stay a view into the record's
        // message.
        CPreparedItem& item = Add(EPreparedItemKind::Attachment, "", 0, 0);
        item.AttachmentName = Translate(strName);
        item.AttachmentBytes = bytes;
        item.MediaType = std::move(strMediaType);
        item.ContentId = std::move(strContentId);
    }

private:
    // The returned reference into Items holds only until the next emplace_back, so each caller
    // fills its item before adding another.
    CPreparedItem& Add(EPreparedItemKind kind, const char* pszName, LNITEMFLAGS nFlags, LNITEMOPTION nOption)
    {
        CPreparedItem& item = m_document.Items.emplace_back();
        item.Kind = kind;
        item.Name = pszName;
        item.Flags = nFlags;
        item.Option = nOption;
        return item;
    }

    CPreparedDocument& m_document;
};

void AddBody(const CMailBodies& bodies, bool bBodyAsHtml, CDocumentBuilder& builder)
{
    if (bBodyAsHtml) {
        // the HTML as UTF-8 (decoded by its charset) up to its first NUL
        const std::string_view html(bodies.HtmlBytes.c_str());
        if (!html.empty()) {
            const auto nLength = static_cast<int64_t>(html.size());
            auto addPiece = [&](int64_t nOffset, int64_t nBytes) {
                builder.AddRaw("Body", html.substr(static_cast<size_t>(nOffset), static_cast<size_t>(nBytes)));
            };
            // At 65534 bytes this gives pieces of 32768 and 32766; at 70000 bytes it gives 32768,
            // 32768 and 4464. The last piece always holds between 1 and 32768 bytes.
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
        // An HTML run whose HTML is empty stores the plain text instead, and stores no Body when
        // both are empty.
        if (!bodies.PlainText.empty())
            builder.AddText("Body", bodies.PlainText);
        return;
    }

    // A text run prefers the plain text; otherwise it uses the HTML turned into text, and it adds
    // no Body when that text is empty.
    if (!bodies.PlainText.empty()) {
        builder.AddText("Body", bodies.PlainText);
        return;
    }
    if (!bodies.HtmlText.empty()) {
        const std::u16string strText = ConvertHtmlToText(bodies.HtmlText);
        if (!strText.empty())
            builder.AddText("Body", strText);
    }
}

void BuildDocument(const CMailRecord& record, bool bBodyAsHtml, CDocumentBuilder& builder)
{
    builder.AddText("Form", u"Memo");
    if (record.From)
        builder.AddText("From", *record.From);
    if (record.Cc)
        builder.AddText("CopyTo", *record.Cc);
    if (record.Bcc)
        builder.AddText("BlindCopyTo", *record.Bcc);
    if (record.Subject)
        builder.AddText("Subject", *record.Subject);
    if (record.To)
        builder.AddText("SendTo", *record.To);
    // The Date field decides whether the item exists, but its value comes from PostedDate, and an
    // unreadable PostedDate gives the time of conversion.
    if (record.Date)
        builder.AddDatetime("PostedDate", BuildPostedDate(record.PostedDate));

    // vecNames is indexed in step with record.Attachments, so it needs one name for each
    // attachment; each name is moved out once.
    std::vector<std::u16string> vecNames = MakeAttachmentNames(record.Attachments);
    for (size_t i = 0; i < record.Attachments.size(); ++i) {
        const CMailAttachment& attachment = record.Attachments[i];
        builder.AddAttachment(std::move(vecNames[i]), attachment.Bytes,
                              attachment.Part ? GetPartBareMediaType(*attachment.Part) : std::string(),
                              attachment.ContentId);
    }

    builder.AddText("Type", u"Memo");
    AddBody(record.Bodies, bBodyAsHtml, builder);
    // last, so that the items a reader of the mail looks at keep their places
    if (record.MessageId)
        builder.AddText(kMessageIdItem, *record.MessageId);
    if (!record.Digest.empty())
        builder.AddText(kMessageDigestItem, Utf8ToUtf16(record.Digest));
}

} // namespace

// The success path returns from inside try, so only a failure reaches the clearing below.
CPreparedDocument PrepareDocument(const CMailRecord& record, bool bBodyAsHtml)
{
    CPreparedDocument document;
    try {
        CDocumentBuilder builder(document);
        BuildDocument(record, bBodyAsHtml, builder);
        return document;
    } catch (LNSTATUS nStatus) {
        char szText[512];
        (void)LNGetErrorMessageText(nStatus, szText, sizeof szText, 0);
        document.FailureText = Utf8ToUtf16(szText);
    } catch (const std::bad_alloc&) {
        document.FailureText = kNoMemoryToConvertText;
    } catch (const std::exception& error) {
        document.FailureText = Utf8ToUtf16(error.what());
    }
    // what was made before the failure is not written
    document.Items.clear();
    // This frees the capacity of the partial items as well, which also covers a failure caused by
    // memory running out.
    document.Items.shrink_to_fit();
    return document;
}
