/*
 * Turns one mail message into one saved Notes document listed in a folder. ConvertMessage parses
 * the bytes into a CMailRecord using the needs that GetRecordNeeds derives from SaveBodyAsHtml.
 * PrepareMessage builds the item list without touching the database. WriteMessage creates the
 * document, writes the items through WriteDocument, saves it and adds it to the folder. Inside
 * WriteMessage, Notes failures travel as thrown LNSTATUS values and come back out as a return of 0
 * plus a UTF-16 reason in *pError.
 */
#include "mail_converter.h"

#include <exception>
#include <new>
#include <string_view>

#include "mail/mail_record.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"
#include "platform/utf_convert.h"

namespace {

// Turns a status return into a thrown LNSTATUS, so WriteMessage's catch handles the failure of
// every step in one place.
void ThrowIfFailed(LNSTATUS nStatus)
{
    if (nStatus != LNNOERROR)
        throw nStatus;
}

} // namespace

// Term first, so a session left from a previous run is ended before the new Initialize.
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
    // Exactly one form of the HTML body is requested: text when SaveBodyAsHtml is 0, bytes
    // otherwise.
    needs.Parts.HtmlText = SaveBodyAsHtml == 0;
    needs.Parts.HtmlBytes = SaveBodyAsHtml != 0;
    needs.Parts.Attachments = true;
    return needs;
}

int CMailConverter::ConvertMessage(const char* pData, int64_t nLength, LNViewFolder folder, std::u16string* pError)
{
    try {
        // Both parsing and conversion run inside the try, so a std::bad_alloc from either becomes
        // the out-of-memory reason and returns 0.
        const CMailRecord record = BuildMailRecord({pData, static_cast<size_t>(nLength)}, GetRecordNeeds());
        return ConvertMessage(record, std::move(folder), pError);
    } catch (const std::bad_alloc&) {
        // a message too big for the memory left fails alone; the next one may fit
        if (pError)
            *pError = kNoMemoryToConvertText;
    }
    return 0;
}

int CMailConverter::ConvertMessage(const CMailRecord& record, LNViewFolder folder, std::u16string* pError)
{
    CPreparedDocument prepared;
    // A record that was not loaded whole is not prepared; WriteMessage then reports why from its
    // LoadResult.
    if (record.IsWhole())
        prepared = PrepareMessage(record);
    return WriteMessage(record, prepared, std::move(folder), pError);
}

CPreparedDocument CMailConverter::PrepareMessage(const CMailRecord& record) const
{
    return PrepareDocument(record, SaveBodyAsHtml != 0);
}

int CMailConverter::WriteMessage(const CMailRecord& record, const CPreparedDocument& prepared, LNViewFolder folder,
                                 std::u16string* pError)
{
    if (!record.IsWhole()) {
        if (pError)
            *pError = record.LoadResult < 0 ? kMessageNotHeldText : kNoMemoryToConvertText;
        return 0;
    }
    LNDocument document;
    try {
        // The document is created before the prepared failure is checked; that failure then closes
        // it unsaved, so nothing is stored for the message.
        ThrowIfFailed(TargetDatabase.CreateDocument(&document));
        if (!prepared.FailureText.empty()) {
            // the reason preparing gave, where a failure while building it was reported
            if (pError)
                *pError = prepared.FailureText;
            (void)document.Close();
            return 0;
        }
        WriteDocument(prepared, document);
        // Save comes before FolderAddDocument because the folder entry is committed with this
        // save, and a failing add undoes the save.
        ThrowIfFailed(document.Save(0));
        ThrowIfFailed(folder.FolderAddDocument(document));
        (void)document.Close();
        return 1;
    } catch (LNSTATUS nStatus) {
        if (pError) {
            // 512 bytes holds every table text. The call always NUL-terminates within the buffer
            // and cuts only at a UTF-8 boundary, so Utf8ToUtf16 gets a terminated, unsplit string.
            char szText[512];
            (void)LNGetErrorMessageText(nStatus, szText, sizeof szText, 0);
            *pError = Utf8ToUtf16(szText);
        }
    } catch (const std::bad_alloc&) {
        if (pError)
            *pError = kNoMemoryToConvertText;
    } catch (const std::exception& error) {
        if (pError)
            *pError = Utf8ToUtf16(error.what());
    }
    (void)document.Close();
    // Every caught failure ends here, after the document has been closed.
    return 0;
}

void CMailConverter::WriteDocument(const CPreparedDocument& prepared, LNDocument& document)
{
    // Items are written in the prepared order; the first failing item throws, and the items after
    // it are not written.
    for (const CPreparedItem& item : prepared.Items) {
        switch (item.Kind) {
        case EPreparedItemKind::Text:
            ThrowIfFailed(document.CreateItem(item.Name, item.Text, item.Flags, item.Option));
            break;
        case EPreparedItemKind::Datetimes:
            ThrowIfFailed(document.CreateItem(item.Name, item.Datetimes, item.Flags, item.Option));
            break;
        case EPreparedItemKind::Raw:
            // The raw bytes are passed as a pointer and count into prepared.RawBytes, which stays
            // alive for the whole call.
            ThrowIfFailed(document.CreateItem(item.Name, item.RawType, item.RawBytes.data(),
                                              static_cast<int64_t>(item.RawBytes.size()), item.Flags, item.Option));
            break;
        case EPreparedItemKind::Attachment:
            ThrowIfFailed(document.CreateAttachment(item.AttachmentName, item.AttachmentBytes, item.MediaType,
                                                    item.ContentId));
            break;
        }
    }
}
