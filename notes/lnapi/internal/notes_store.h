#pragma once
// CNotesStore: one database file and the one SQLite connection to it, shared by the
// LNDatabase, LNViewFolder and LNNote handles of that database. Knows the schema; every
// value reaches SQL as a bound parameter.
//
// Each failing call records a text naming the file and the reason (GetLastErrorText)
// and returns the status; nothing here throws.

#include "notes/lnapi/internal/sqlite_handle.h"
#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/notes_store_records.h"

#include <array>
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

    // Opens an existing database after the header checks and SQLite's quick_check; a
    // file that fails any check is not written. bReadOnly opens it for reading only;
    // otherwise a file that cannot be written opens read-only too (IsReadOnly()).
    [[nodiscard]] LNSTATUS OpenExisting(bool bReadOnly);
    // Creates the file exclusively (fails when anything, a symlink included, stands at
    // the path) and makes it an empty database, or a copy of pTemplate (open): its design
    // only when bDesignOnly, and with the template's replica id when bKeepReplicaId.
    // A failure removes the file it created.
    [[nodiscard]] LNSTATUS CreateExclusive(CNotesStore* pTemplate, bool bDesignOnly,
                                           bool bKeepReplicaId);
    // Checkpoints, leaves the file in rollback-journal mode when no one else has it
    // open (so the closed database is one self-contained file), and closes.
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
    // Lists the note in the folder; listing it twice keeps one entry.
    [[nodiscard]] LNSTATUS AddToFolder(int64_t nFolderId, int64_t nNoteId);

    // Writes the note in one transaction: a new note is inserted, a saved one has its
    // items rewritten and its new attachments added. On failure nothing of it is written
    // and the note keeps its unsaved state.
    [[nodiscard]] LNSTATUS SaveNote(CNoteData* pNote);

    // Reading.
    [[nodiscard]] LNSTATUS ListFolders(std::vector<CStoredFolder>* pvFolders);
    [[nodiscard]] LNSTATUS ListDesign(std::vector<CStoredDesign>* pvDesign);
    // strFolderName empty: every document; else the documents of that folder (found
    // ignoring case). In order of creation.
    [[nodiscard]] LNSTATUS ListNoteUnids(const std::string* pstrFolderName,
                                         std::vector<std::string>* pvUnids);
    [[nodiscard]] LNSTATUS ReadNote(std::string_view strUnid, bool bWithContent,
                                    CStoredDocument* pDocument);
    // PRAGMA integrity_check; *pstrResult gets its text ("ok" when sound).
    [[nodiscard]] LNSTATUS CheckIntegrity(std::string* pstrResult);

    // Records a failure text "<what>: <reason> (<path>)" and returns nStatus.
    LNSTATUS Fail(LNSTATUS nStatus, std::string_view strWhat, std::string_view strReason);

private:
    enum EStatement {
        kBegin,
        kCommit,
        kGetInfo,
        kSetTitle,
        kAddDesign,
        kFindFolder,
        kFirstFolderDesign,
        kCreateFolder,
        kTouchFolder,
        kAddToFolder,
        kInsertNote,
        kUpdateNote,
        kInsertAttachment,
        kStatementCount
    };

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
    std::string m_strLastError;
    std::array<CSqliteStatement, kStatementCount> m_statements;
};

// The current time in UTC, as LNDatetime text.
[[nodiscard]] std::string CurrentUtcTimeText();
