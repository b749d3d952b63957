#pragma once
// LNDatabase: a handle on one database file. Copies of a handle share the database:
// closing it through one closes it for all, and documents and folders taken from it
// refer to it too.
//
// None of these calls throws; each returns its status (LNERR_OUT_OF_MEMORY when memory
// ran out). After a failure, GetLastErrorText() names the file and the reason.

#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"

#include <cstdint>
#include <memory>
#include <string>

class CNotesStore;
class LNDocument;
class LNViewFolder;

using LNDBOPENFLAGS = LNINT;
constexpr LNDBOPENFLAGS LNDBOPEN_READ_ONLY = 1;

class LNDatabase {
public:
    LNDatabase() = default;

    // Opens the file the handle was given (LNNotesSession::GetDatabase). The file must be a
    // database of this program: a missing file, a directory, a file that is not SQLite,
    // another program's SQLite file, a newer schema or a damaged file fails with its
    // status and is left as it was (nothing is written, no -wal or -shm file is made
    // before the file has proved to be ours). A schema holding anything this program
    // does not make (a trigger, a view, another table or index) is refused too. A
    // rollback journal that a killed older build left beside the file is rolled back
    // first. A file that cannot be written opens for reading (IsReadOnly); its writes
    // then fail with LNERR_READ_ONLY. Opening an open database does nothing.
    LNSTATUS Open(LNDBOPENFLAGS nFlags = 0);
    // Closes the database (every copy of the handle). Documents and folders taken from it
    // fail from then on. Closing a database that is not open does nothing.
    // LNERR_DATABASE_INCOMPLETE: everything saved is kept, but part of it only in the
    // file "<path>-wal", which must stay beside the database (a full disk).
    LNSTATUS Close();

    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] bool IsReadOnly() const;
    [[nodiscard]] LNString GetFilePath() const;
    // "" when the database is not open.
    [[nodiscard]] LNString GetTitle() const;
    [[nodiscard]] LNString GetReplicaID() const;
    LNSTATUS SetTitle(const LNString& strTitle);

    // Finds a folder by its full name ("A\B\C"), ignoring case (see
    // internal/folder_name_key.h for how far). LNERR_FOLDER_NOT_FOUND when there is none;
    // *pFolder is then left unchanged.
    LNSTATUS GetViewFolder(const LNString& strName, LNViewFolder* pFolder);
    // Makes a folder; its name nests with "\" and is stored as given. Fails with
    // LNERR_FOLDER_EXISTS when a folder of that name (ignoring case) exists, and with
    // LNERR_INVALID_FOLDER_NAME for an empty name.
    LNSTATUS CreateFolder(const LNString& strName, LNViewFolder* pFolder);
    // A new, unsaved document with a fresh universal ID.
    LNSTATUS CreateDocument(LNDocument* pDocument);

    // Design: a form and the item names it shows; a folder design and the columns it
    // shows (every folder made later copies the columns of the first folder design).
    // Values must not hold line breaks; a second design of one class and name fails.
    LNSTATUS CreateFormDesign(const LNString& strName, const LNText& fields);
    LNSTATUS CreateFolderDesign(const LNString& strName, const LNText& columns);

    // Caps the file's growth at about nMaxBytes (whole pages; never below its present
    // size): a save that needs more fails with LNERR_DISK_FULL, exactly as a full disk.
    // For the rest of this opening only.
    LNSTATUS SetSizeLimit(int64_t nMaxBytes);

    // The text of the last failure on this database, e.g.
    // "Cannot open the database: its application id is ... (/path/output.nsf)".
    [[nodiscard]] std::string GetLastErrorText() const;

private:
    friend class LNNotesSession;
    friend class CNotesStoreReader;

    std::shared_ptr<CNotesStore> m_pStore;
};
