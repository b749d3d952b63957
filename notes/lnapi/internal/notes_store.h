#pragma once
// CNotesStore: one database file and the one SQLite connection to it, shared by the
// LNDatabase, LNViewFolder and LNNote handles of that database. Knows the schema; every
// value reaches SQL as a bound parameter.
//
// Each failing call records a text naming the file and the reason (GetLastErrorText)
// and returns the status; nothing here throws.

#include "notes/lnapi/internal/notes_file_check.h"
#include "notes/lnapi/internal/sqlite_handle.h"
#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/notes_store_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CNoteData;

class CNotesStore {
public:
    explicit CNotesStore(std::string strPath);
    ~CNotesStore();
    CNotesStore(const CNotesStore&) = delete;
    CNotesStore& operator=(const CNotesStore&) = delete;

    [[nodiscard]] const std::string& GetPath() const { return m_strPath; }
    [[nodiscard]] bool IsOpen() const { return m_pDb != nullptr; }
    [[nodiscard]] bool IsReadOnly() const { return m_bReadOnly; }
    [[nodiscard]] const std::string& GetLastErrorText() const { return m_strLastError; }

    // Opens an existing database after the header checks, a comparison of its schema
    // with ours (a file holding any table, index, trigger or view that is not ours is
    // refused) and SQLite's quick_check; a file that fails any check is not written.
    // A rollback journal that a killed process left is rolled back first, where the
    // file may be written. bReadOnly opens it for reading only; otherwise a file that
    // cannot be written opens read-only too (IsReadOnly()).
    [[nodiscard]] LNSTATUS OpenExisting(bool bReadOnly);
    // Opens a database to copy from, after the same checks: read-only and immutable, so
    // that nothing is written into or beside it (a template is never changed).
    [[nodiscard]] LNSTATUS OpenTemplate();
    // Creates the file exclusively (fails when anything, a symlink included, stands at
    // the path) and makes it an empty database, or a copy of pTemplate (open): its design
    // only when bDesignOnly, and with the template's replica id when bKeepReplicaId.
    // A failure removes the file it created.
    [[nodiscard]] LNSTATUS CreateExclusive(CNotesStore* pTemplate, bool bDesignOnly,
                                           bool bKeepReplicaId);
    // Commits a save still waiting for its folder entry, copies the write-ahead log into
    // the file and empties it (the file stays in WAL mode: no journal-mode switch a kill
    // could cut in half), and closes. The status is that of the waiting save's commit,
    // else LNERR_DATABASE_INCOMPLETE when the log could not be copied (a full disk): the
    // file "<path>-wal" then holds saved documents and must stay beside the file.
    LNSTATUS Close();

    [[nodiscard]] LNSTATUS SetSizeLimit(int64_t nMaxBytes);
    [[nodiscard]] LNSTATUS GetInfo(std::string* pstrTitle, std::string* pstrReplicaId);
    [[nodiscard]] LNSTATUS SetTitle(std::string_view strTitle);
    [[nodiscard]] LNSTATUS AddDesign(std::string_view strClass, std::string_view strName,
                                     const std::vector<std::string>& vDefinition);

    // Folders are found by MakeFolderNameKey of their name.
    [[nodiscard]] LNSTATUS FindFolder(std::string_view strName, int64_t* pnFolderId,
                                      std::string* pstrStoredName);
    [[nodiscard]] LNSTATUS CreateFolder(std::string_view strName, int64_t* pnFolderId);
    [[nodiscard]] LNSTATUS TouchFolder(int64_t nFolderId);
    // Lists the note in the folder; listing it twice keeps one entry. A note whose save
    // is still open gets its entry in that same transaction, which is then committed:
    // the document and its folder entry are stored together or not at all.
    [[nodiscard]] LNSTATUS AddToFolder(int64_t nFolderId, CNoteData* pNote);

    // Writes the note in a transaction: a new note is inserted, a saved one has its items
    // rewritten and its new attachments added. The transaction stays open, so that the
    // folder entry that normally follows (AddToFolder) is committed with it; any other
    // write, Close, or the end of the note commits it alone. On failure nothing of it is
    // written and the note keeps its unsaved state.
    [[nodiscard]] LNSTATUS SaveNote(CNoteData* pNote);
    // Undoes the open save of pNote, if it is the one waiting (its folder entry could
    // not be made): the note keeps its unsaved state.
    void DropPendingSave(const CNoteData* pNote);
    // Commits the open save of pNote, if it is the one waiting.
    LNSTATUS CommitPendingSave(const CNoteData* pNote);
    [[nodiscard]] bool IsSavePending(const CNoteData* pNote) const
    {
        return pNote != nullptr && m_savePending.Note == pNote;
    }

    // Reading.
    [[nodiscard]] LNSTATUS ListFolders(std::vector<CStoredFolder>* pvFolders);
    [[nodiscard]] LNSTATUS ListDesign(std::vector<CStoredDesign>* pvDesign);
    // strFolderName empty: every document; else the documents of that folder (found
    // ignoring case). In order of creation.
    [[nodiscard]] LNSTATUS ListNoteUnids(const std::string* pstrFolderName,
                                         std::vector<std::string>* pvUnids);
    [[nodiscard]] LNSTATUS ReadNote(std::string_view strUnid, bool bWithContent,
                                    CStoredDocument* pDocument);
    // One read transaction held until EndRead: the reads in between see one state of the
    // database and take SQLite's locks once rather than at every statement. Does nothing
    // (and EndRead neither) while a transaction of this connection is open: a save waits.
    // No save may start while it is held.
    [[nodiscard]] LNSTATUS BeginRead();
    void EndRead();
    // PRAGMA integrity_check; *pstrResult gets its text ("ok" when sound).
    [[nodiscard]] LNSTATUS CheckIntegrity(std::string* pstrResult);

    // Records a failure text "<what>: <reason> (<path>)" and returns nStatus.
    LNSTATUS Fail(LNSTATUS nStatus, std::string_view strWhat, std::string_view strReason);

private:
    // The statements each connection prepares once; kStatementSql lists their text in this order.
    enum class EStatement {
        Begin,
        Commit,
        GetInfo,
        SetTitle,
        AddDesign,
        FindFolder,
        FirstFolderDesign,
        CreateFolder,
        TouchFolder,
        AddToFolder,
        InsertNote,
        UpdateNote,
        InsertAttachment,
        InsertAttachmentV2,
        ReadNote,
        ReadAttachments,
        ReadAttachmentsV2,
    };
    static constexpr std::size_t StatementIndex(EStatement nWhich) { return static_cast<std::size_t>(nWhich); }
    static constexpr std::size_t kStatementCount = static_cast<std::size_t>(EStatement::ReadAttachmentsV2) + 1;

    [[nodiscard]] LNSTATUS Prepared(EStatement nWhich, CSqliteStatement** ppStatement);
    // Runs a statement that takes no values (BEGIN IMMEDIATE, COMMIT), prepared once:
    // SQLITE_OK or SQLite's failure code.
    [[nodiscard]] int RunWithoutValues(EStatement nWhich);
    LNSTATUS FailSqlite(int nResult, std::string_view strWhat);
    [[nodiscard]] LNSTATUS RequireOpen(std::string_view strWhat);
    [[nodiscard]] LNSTATUS RequireWritable(std::string_view strWhat);
    [[nodiscard]] LNSTATUS VerifyConnection();
    [[nodiscard]] LNSTATUS ConfigureForWriting();
    [[nodiscard]] LNSTATUS BuildEmptyDatabase();
    [[nodiscard]] LNSTATUS CopyFromTemplate(CNotesStore* pTemplate, bool bDesignOnly,
                                            bool bKeepReplicaId);
    [[nodiscard]] LNSTATUS VerifySchema();
    [[nodiscard]] LNSTATUS OpenVerified(bool bReadOnly);
    // The closing checkpoint, tried again after a failure; busy (another process has the
    // database open, and the last to close copies the log) is no failure.
    [[nodiscard]] LNSTATUS CheckpointAtClose();
    // Commits the save that waits for its folder entry, if any.
    [[nodiscard]] LNSTATUS SettlePendingSave();
    // After the commit of a save: the note's id, time and stored attachments.
    void RecordSaved(CNoteData* pNote, int64_t nNoteId, const std::string& strNow,
                     const std::vector<int64_t>& vAttachmentIds);
    [[nodiscard]] LNSTATUS WriteNoteRows(CNoteData* pNote, const std::string& strNow,
                                         int64_t* pnNoteId, std::vector<int64_t>* pvNewIds);
    void CloseConnection();
    void RollBackIfOpen();
    // Commits when nResult is SQLITE_OK; otherwise, or when the commit fails, records the
    // failure and rolls back.
    [[nodiscard]] LNSTATUS EndTransaction(int nResult, std::string_view strWhat);

    std::string m_strPath;
    CSqliteConnectionPtr m_pDb;
    bool m_bReadOnly = false;
    bool m_bReadHeld = false;  // BeginRead's transaction is open
    // The version of the open database's schema (an older one is read as it was).
    int64_t m_nSchemaVersion = kNotesStoreSchemaVersion;
    std::string m_strLastError;
    std::array<CSqliteStatement, kStatementCount> m_arrStatements;

    // The save whose transaction is open, waiting for the note's folder entry.
    struct CPendingSave {
        CNoteData* Note = nullptr;  // the note clears this when it goes (~CNoteData)
        int64_t NoteId = 0;
        std::string Now;
        std::vector<int64_t> AttachmentIds;
    };
    CPendingSave m_savePending;
};

// The current time in UTC, as LNDatetime text.
[[nodiscard]] std::string CurrentUtcTimeText();
