#pragma once
// LNNote / LNDocument: a handle on one document. A document is built in memory and
// written by Save in one transaction; copies of a handle share the document.
//
// CreateItem (both forms), CreateAttachment and Save THROW their failure status as an
// LNSTATUS (catch (unsigned long)), LNERR_OUT_OF_MEMORY when memory ran out; when they
// return, they return 0. A document whose Save threw is not in the database; everything
// saved before it is untouched. Close and the getters never throw.

#include "notes/lnapi/ln_attachment.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct CNoteData;

class LNNote {
public:
    LNNote() = default;

    [[nodiscard]] bool IsOpen() const { return m_pNote != nullptr; }

    // Item form: a text item (one value: text; several: text list) or a date-time item.
    // The name must be 1 to 255 bytes. Every value of an LNDatetimes must be non-null.
    // pItem (may be null) receives a copy of the item as stored.
    LNSTATUS CreateItem(const LNString& strName, const LNText& value, LNITEMFLAGS nFlags = 0,
                        LNITEMOPTION nOptions = 0, LNItem* pItem = nullptr);
    LNSTATUS CreateItem(const LNString& strName, const LNDatetimes& value,
                        LNITEMFLAGS nFlags = 0, LNITEMOPTION nOptions = 0,
                        LNItem* pItem = nullptr);
    // Raw form: nLength bytes at pData (nLength 0 allows a null pData) stored unchanged
    // with the item type number nType. With LNITEMOPTION_APPEND (or no option) every call
    // adds one more item of that name.
    LNSTATUS CreateItem(const LNString& strName, LNITEMTYPE nType, const void* pData,
                        int64_t nLength, LNITEMFLAGS nFlags, LNITEMOPTION nOptions,
                        LNItem* pItem = nullptr);

    // Reads the whole regular file at strPath into the document at once: the file may be
    // deleted as soon as the call returns. The attachment is named strName, or the file's
    // base name when strName is empty; names are stored literally, and two attachments of
    // one name are both kept. bUseFileTimes 1: created/modified times are the file's
    // (status change and modification times), 0: the time of the call. A symlink, a
    // file that is not regular, or one that cannot be read throws LNERR_FILE_READ_FAILED
    // (or LNERR_FILE_NOT_FOUND, LNERR_NOT_REGULAR_FILE); a file larger than the database
    // can hold throws LNERR_VALUE_TOO_LARGE.
    LNSTATUS CreateAttachment(const LNString& strPath, const LNString& strName,
                              LNBOOL bUseFileTimes, LNAttachment* pAttachment = nullptr);
    // Bytes form: a copy of bytes becomes an attachment named strName (stored literally;
    // it must not be empty), created and modified at the time of the call. Nothing is
    // written to or read from a file. Throws LNERR_INVALID_ATTACHMENT_NAME for an empty
    // name and LNERR_VALUE_TOO_LARGE for more bytes than the database can hold.
    LNSTATUS CreateAttachment(const LNString& strName, std::string_view bytes,
                              LNAttachment* pAttachment = nullptr);
    // The same, keeping the media type and Content-ID of the MIME part the bytes came from.
    LNSTATUS CreateAttachment(const LNString& strName, std::string_view bytes, std::string_view strMediaType,
                              std::string_view strContentId, LNAttachment* pAttachment = nullptr);

    // Writes the document in one transaction (nFlags must be 0). A saved document saved
    // again has its items rewritten and its new attachments added. The transaction is
    // committed by the FolderAddDocument that lists the document (both together), or
    // else by the next write to the database, the document's last Close or the
    // database's Close; a process killed before then has stored neither. Throws the failure
    // status: LNERR_DISK_FULL, LNERR_READ_ONLY, LNERR_WRITE_FAILED, LNERR_DATABASE_BUSY,
    // LNERR_DATABASE_NOT_OPEN, LNERR_NOTE_NOT_OPEN, LNERR_VALUE_TOO_LARGE (the items
    // together hold more than kMaxStoredValueBytes), ...
    LNSTATUS Save(LNINT nFlags = 0);
    // Commits a save of the document that still waits for its folder entry, returning
    // that commit's status (a failure means the document is not stored), and releases
    // this handle (unsaved changes are dropped once no copy holds them). A handle that
    // goes without Close commits the same way, but no one hears of a failure.
    LNSTATUS Close();

    // 32 upper case hex digits, given when the document is made; "" when not open.
    [[nodiscard]] LNString GetUniversalID() const;
    [[nodiscard]] bool IsNewNote() const;
    [[nodiscard]] LNDatetime GetCreated() const;
    [[nodiscard]] LNDatetime GetLastModified() const;
    // The items and attachments so far, in the order they were created. An attachment
    // that has been saved keeps its name, size and times but no longer its bytes.
    [[nodiscard]] std::vector<LNItem> GetItems() const;
    [[nodiscard]] std::vector<LNAttachment> GetAttachments() const;

protected:
    friend class LNDatabase;
    friend class LNViewFolder;

    LNSTATUS AddItem(LNItem item, LNITEMOPTION nOptions, LNItem* pItem);
    LNSTATUS AttachFile(const LNString& strPath, const LNString& strName, LNBOOL bUseFileTimes,
                        LNAttachment* pAttachment);
    void KeepAttachment(LNAttachment attachment, LNAttachment* pAttachment);

    std::shared_ptr<CNoteData> m_pNote;
};

class LNDocument : public LNNote {
public:
    LNDocument() = default;
};
