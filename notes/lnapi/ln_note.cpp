/*
 * Implements the document handle on a shared CNoteData. Items and attachments are appended to that
 * data, and each takes the next number from one NextPosition counter, so both kinds are numbered
 * together in creation order. Public calls check that the handle is open and validate their
 * arguments before running the work inside ThrowingOnlyStatuses. Save passes the document to its
 * store. Close asks the store to commit a pending save and then drops the handle. The getters
 * return empty values for a handle that is not open.
 */
#include "notes/lnapi/ln_note.h"

#include "platform/ascii_case.h"

#include "notes/lnapi/internal/note_data.h"
#include "notes/lnapi/internal/notes_store.h"
#include "notes/lnapi/internal/throw_status.h"
#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

void CheckItemName(const LNString& strName)
{
    // The limit is in bytes, not characters, so a 256-byte name fails even when it has fewer
    // characters.
    if (strName.IsEmpty() || strName.GetByteLength() > kMaxItemNameBytes) {
        ThrowLnStatus(LNERR_INVALID_ITEM_NAME);
    }
}

LNDatetime TimeOfStat(const struct statx_timestamp& stamp)
{
    // Nanoseconds divided by 10,000,000 give hundredths: 990,000,000 ns becomes 99. The offset is
    // left at its default of 0, so the value reads as UTC.
    return LNDatetime::FromUnixTime(stamp.tv_sec, static_cast<int>(stamp.tv_nsec / 10000000));
}

LNDatetime CurrentUtcTime()
{
    // The SetText status is discarded. If SetText rejects the text, this returns a null
    // LNDatetime.
    LNDatetime now;
    (void)now.SetText(CurrentUtcTimeText());
    return now;
}

} // namespace

LNSTATUS LNNote::AddItem(LNItem item, LNITEMOPTION nOptions, LNItem* pItem)
{
    // The two options contradict each other. Passing neither adds the item, just as APPEND does.
    if ((nOptions & LNITEMOPTION_APPEND) != 0 && (nOptions & LNITEMOPTION_REPLACE) != 0) {
        ThrowLnStatus(LNERR_INVALID_ARGUMENT);
    }
    CNoteData& note = *m_pNote;
    // Every earlier item whose name matches ignoring ASCII case is removed, so "Subject" removes
    // "SUBJECT". The counter never goes back, so removed positions are not reused.
    if ((nOptions & LNITEMOPTION_REPLACE) != 0) {
        const std::string& strName = item.GetName().GetBytes();
        std::erase_if(note.Items, [&](const LNItem& existing) {
            return EqualsNoCase(existing.GetName().GetBytes(), strName);
        });
    }
    // This uses the same counter as KeepAttachment, so an item made after an attachment gets the
    // next number after it.
    item.SetPosition(note.NextPosition++);
    // The copy is taken before the move so that the caller sees the position just assigned.
    if (pItem != nullptr) *pItem = item;
    note.Items.push_back(std::move(item));
    return LNNOERROR;
}

LNSTATUS LNNote::CreateItem(const LNString& strName, const LNText& value, LNITEMFLAGS nFlags,
                            LNITEMOPTION nOptions, LNItem* pItem)
{
    // The open check comes first; the name check then throws directly, outside
    // ThrowingOnlyStatuses.
    if (!m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    CheckItemName(strName);
    return ThrowingOnlyStatuses(
        [&] { return AddItem(LNItem::MakeText(strName, value, nFlags), nOptions, pItem); });
}

LNSTATUS LNNote::CreateItem(const LNString& strName, const LNDatetimes& value,
                            LNITEMFLAGS nFlags, LNITEMOPTION nOptions, LNItem* pItem)
{
    if (!m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    CheckItemName(strName);
    // An empty list, or any null value in it, rejects the whole call before anything is added.
    if (value.GetCount() == 0) ThrowLnStatus(LNERR_INVALID_DATETIME);
    for (const LNDatetime& one : value.GetValues()) {
        if (one.IsNull()) ThrowLnStatus(LNERR_INVALID_DATETIME);
    }
    return ThrowingOnlyStatuses(
        [&] { return AddItem(LNItem::MakeDatetimes(strName, value, nFlags), nOptions, pItem); });
}

LNSTATUS LNNote::CreateItem(const LNString& strName, LNITEMTYPE nType, const void* pData,
                            int64_t nLength, LNITEMFLAGS nFlags, LNITEMOPTION nOptions,
                            LNItem* pItem)
{
    if (!m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    CheckItemName(strName);
    // Type 0 is rejected because raw type numbers run from 1 to 65535. A null pData is allowed
    // only with length 0.
    if (nLength < 0 || (pData == nullptr && nLength > 0) || nType == 0) {
        ThrowLnStatus(LNERR_INVALID_ARGUMENT);
    }
    // The size is checked before any bytes are copied.
    if (nLength > kMaxStoredValueBytes) ThrowLnStatus(LNERR_VALUE_TOO_LARGE);
    return ThrowingOnlyStatuses([&] {
        std::string bytes;
        // The copy happens only when nLength > 0, so a null pData with length 0 never reaches
        // assign.
        if (nLength > 0) bytes.assign(static_cast<const char*>(pData), static_cast<size_t>(nLength));
        return AddItem(LNItem::MakeRaw(strName, nType, std::move(bytes), nFlags), nOptions, pItem);
    });
}

LNSTATUS LNNote::CreateAttachment(const LNString& strPath, const LNString& strName,
                                  LNBOOL bUseFileTimes, LNAttachment* pAttachment)
{
    if (!m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    return ThrowingOnlyStatuses([&] { return AttachFile(strPath, strName, bUseFileTimes, pAttachment); });
}

LNSTATUS LNNote::CreateAttachment(const LNString& strName, std::string_view bytes, LNAttachment* pAttachment)
{
    // Delegates with an empty media type and Content-ID.
    return CreateAttachment(strName, bytes, {}, {}, pAttachment);
}

LNSTATUS LNNote::CreateAttachment(const LNString& strName, std::string_view bytes, std::string_view strMediaType,
                                  std::string_view strContentId, LNAttachment* pAttachment)
{
    if (!m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    return ThrowingOnlyStatuses([&] {
        // The status that Fail returns is what gets thrown; the two texts are passed along with
        // it.
        if (strName.IsEmpty()) {
            ThrowLnStatus(m_pNote->Store->Fail(LNERR_INVALID_ATTACHMENT_NAME, "Cannot attach the bytes",
                                                "the attachment has no name"));
        }
        if (bytes.size() > static_cast<size_t>(kMaxStoredValueBytes)) {
            ThrowLnStatus(m_pNote->Store->Fail(LNERR_VALUE_TOO_LARGE, "Cannot attach the bytes",
                                                strName.GetBytes() + ": the attachment is too large"));
        }
        // Created and modified are the same instant.
        const LNDatetime now = CurrentUtcTime();
        const auto nSize = static_cast<int64_t>(bytes.size());
        // The bytes are copied into a shared string that the attachment holds.
        LNAttachment attachment(strName, nSize, now, now, std::make_shared<std::string>(bytes));
        attachment.SetPartInfo(std::string(strMediaType), std::string(strContentId));
        KeepAttachment(std::move(attachment), pAttachment);
        return LNNOERROR;
    });
}

void LNNote::KeepAttachment(LNAttachment attachment, LNAttachment* pAttachment)
{
    // Shares NextPosition with AddItem, so items and attachments are numbered in one sequence.
    attachment.SetPosition(m_pNote->NextPosition++);
    if (pAttachment != nullptr) *pAttachment = attachment;
    m_pNote->Attachments.push_back(CNoteAttachment{std::move(attachment), 0});
}

LNSTATUS LNNote::AttachFile(const LNString& strPath, const LNString& strName, LNBOOL bUseFileTimes,
                            LNAttachment* pAttachment)
{
    CNotesStore& store = *m_pNote->Store;
    constexpr std::string_view kWhat = "Cannot attach the file";
    const std::string& strFile = strPath.GetBytes();

    // The base name is the text after the last '/', so "/tmp/a/report.pdf" gives "report.pdf". A
    // path ending in '/' gives an empty name, which fails just below.
    LNString strAttachmentName = strName;
    if (strAttachmentName.IsEmpty()) {
        const size_t nSlash = strFile.rfind('/');
        strAttachmentName = LNString(nSlash == std::string::npos ? strFile : strFile.substr(nSlash + 1));
    }
    if (strAttachmentName.IsEmpty()) {
        ThrowLnStatus(store.Fail(LNERR_INVALID_ATTACHMENT_NAME, kWhat, "no file name in " + strFile));
    }

    // O_NOFOLLOW: the bytes stored are those of the file named, never of a link's target
    const CFileDescriptor file(::open(strFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // errno is saved before any other call can change it. ENOENT maps to LNERR_FILE_NOT_FOUND;
    // everything else, including ELOOP for a symlink under O_NOFOLLOW, maps to
    // LNERR_FILE_READ_FAILED.
    if (!file.IsValid()) {
        const int nErrno = errno;
        const LNSTATUS nStatus = nErrno == ENOENT ? LNERR_FILE_NOT_FOUND : LNERR_FILE_READ_FAILED;
        ThrowLnStatus(store.Fail(nStatus, kWhat,
                                 strFile + ": " + (nErrno == ELOOP ? "it is a symbolic link"
                                                                   : std::strerror(nErrno))));
    }
    // With an empty path and AT_EMPTY_PATH, statx describes the descriptor already opened. The
    // checks that follow therefore apply to the same file that is read, not to whatever the path
    // names by then.
    struct statx info {};
    if (::statx(file.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        ThrowLnStatus(store.Fail(LNERR_FILE_READ_FAILED, kWhat, strFile + ": " + std::strerror(errno)));
    }
    // Directories, devices and FIFOs are rejected here. Because the file was opened with
    // O_NONBLOCK, opening a FIFO did not wait for a writer.
    if (!S_ISREG(info.stx_mode)) {
        ThrowLnStatus(store.Fail(LNERR_NOT_REGULAR_FILE, kWhat, strFile + ": not a regular file"));
    }
    // The size is rejected before the buffer is allocated.
    if (info.stx_size > static_cast<uint64_t>(kMaxStoredValueBytes)) {
        ThrowLnStatus(store.Fail(LNERR_VALUE_TOO_LARGE, kWhat, strFile + ": the file is too large"));
    }

    // Exactly the size fstat gave: a document holds every attachment until it is saved,
    // so spare capacity per attachment would add up (a message of many tiny parts).
    auto pContent = std::make_shared<std::string>(static_cast<size_t>(info.stx_size), '\0');
    // nRead counts every byte read so far, whether written in place or appended from a chunk.
    size_t nRead = 0;
    char chunk[4096];
    for (;;) {
        // the file may have grown since fstat: what comes after goes through a chunk
        const bool bInPlace = nRead < pContent->size();
        char* pTarget = bInPlace ? pContent->data() + nRead : chunk;
        const size_t nWant = bInPlace ? pContent->size() - nRead : sizeof chunk;
        const ssize_t nGot = ::read(file.Get(), pTarget, nWant);
        // A read interrupted by a signal is simply retried.
        if (nGot < 0 && errno == EINTR) continue;
        if (nGot < 0) {
            ThrowLnStatus(store.Fail(LNERR_FILE_READ_FAILED, kWhat, strFile + ": " + std::strerror(errno)));
        }
        // A read of zero means end of file.
        if (nGot == 0) break;
        if (!bInPlace) {
            // Appending stops once the limit is passed. Because the check runs before each append,
            // the content can overshoot by up to one chunk, which the check after the loop
            // catches.
            if (pContent->size() > static_cast<size_t>(kMaxStoredValueBytes)) break;
            pContent->append(chunk, static_cast<size_t>(nGot));
        }
        nRead += static_cast<size_t>(nGot);
    }
    // shorter than fstat said (it shrank), or grown by appending: no spare capacity kept
    if (nRead != static_cast<size_t>(info.stx_size)) {
        // If the file shrank, the string is cut to what was read. If it grew, the size already
        // equals nRead and only the spare capacity from appending is released. For example, with
        // stx_size 10000 and a file now 12000 bytes long, 10000 bytes go in place and 2000 are
        // appended.
        pContent->resize(nRead);
        pContent->shrink_to_fit();
    }
    if (pContent->size() > static_cast<size_t>(kMaxStoredValueBytes)) {
        ThrowLnStatus(store.Fail(LNERR_VALUE_TOO_LARGE, kWhat, strFile + ": the file is too large"));
    }

    // By default both times are the moment of the call.
    LNDatetime created = CurrentUtcTime();
    LNDatetime modified = created;
    if (bUseFileTimes) {
        modified = TimeOfStat(info.stx_mtime);
        // The birth time is used only when the filesystem reports STATX_BTIME in stx_mask;
        // otherwise creation falls back to the modification time.
        created = (info.stx_mask & STATX_BTIME) != 0 ? TimeOfStat(info.stx_btime) : modified;
    }
    // The size comes from the bytes actually read, not from statx.
    const auto nSize = static_cast<int64_t>(pContent->size());
    KeepAttachment(LNAttachment(strAttachmentName, nSize, created, modified, std::move(pContent)), pAttachment);
    return LNNOERROR;
}

LNSTATUS LNNote::Save(LNINT nFlags)
{
    if (!m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    // Only 0 is accepted for nFlags.
    if (nFlags != 0) ThrowLnStatus(LNERR_INVALID_ARGUMENT);
    return ThrowingOnlyStatuses([&] {
        // A nonzero status from SaveNote is thrown so that ThrowingOnlyStatuses handles it.
        if (const LNSTATUS nStatus = m_pNote->Store->SaveNote(m_pNote.get())) ThrowLnStatus(nStatus);
        return LNNOERROR;
    });
}

LNSTATUS LNNote::Close()
{
    LNSTATUS nStatus = LNNOERROR;
    if (m_pNote) {
        // ReturningStatus hands the commit status back instead of throwing it.
        nStatus = ReturningStatus([&] { return m_pNote->Store->CommitPendingSave(m_pNote.get()); });
    }
    // The handle is released even when the commit failed.
    m_pNote.reset();
    return nStatus;
}

LNString LNNote::GetUniversalID() const
{
    return m_pNote ? LNString(m_pNote->Unid) : LNString();
}

bool LNNote::IsNewNote() const
{
    // A document with NoteId 0 whose save is still waiting to commit is not counted as new.
    return m_pNote && m_pNote->NoteId == 0 && !m_pNote->Store->IsSavePending(m_pNote.get());
}

LNDatetime LNNote::GetCreated() const
{
    return m_pNote ? m_pNote->Created : LNDatetime();
}

LNDatetime LNNote::GetLastModified() const
{
    return m_pNote ? m_pNote->Modified : LNDatetime();
}

std::vector<LNItem> LNNote::GetItems() const
{
    // Returns a copy, so later changes to the document do not affect it.
    return m_pNote ? m_pNote->Items : std::vector<LNItem>();
}

std::vector<LNAttachment> LNNote::GetAttachments() const
{
    std::vector<LNAttachment> vAttachments;
    if (m_pNote) {
        for (const CNoteAttachment& entry : m_pNote->Attachments) {
            // Only the LNAttachment is copied out of each CNoteAttachment entry.
            vAttachments.push_back(entry.Attachment);
        }
    }
    return vAttachments;
}
