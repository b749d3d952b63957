#pragma once
// CNotesStoreReader: reads a database for the tests, the dump command and the export.
// Opens the file for reading only, after the same checks as LNDatabase::Open, so it
// never writes to the database; while another program writes to it, the reader sees
// the documents saved before each of its calls (or before BeginSnapshot). Nothing here throws.

#include "notes/lnapi/ln_database.h"
#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/notes_store_records.h"

#include <memory>
#include <string>
#include <vector>

class CNotesStore;

class CNotesStoreReader {
public:
    CNotesStoreReader();
    ~CNotesStoreReader();
    CNotesStoreReader(const CNotesStoreReader&) = delete;
    CNotesStoreReader& operator=(const CNotesStoreReader&) = delete;

    [[nodiscard]] LNSTATUS Open(const std::string& strPath);
    // Reads through an open database's own connection (no second opening).
    [[nodiscard]] LNSTATUS Attach(const LNDatabase& database);
    void Close();

    [[nodiscard]] LNSTATUS GetTitle(std::string* pstrTitle, std::string* pstrReplicaId = nullptr);
    // Sorted by name ignoring case, each folder followed by the folders below it.
    [[nodiscard]] LNSTATUS ListFolders(std::vector<CStoredFolder>* pvFolders);
    [[nodiscard]] LNSTATUS ListDesign(std::vector<CStoredDesign>* pvDesign);
    // Universal IDs of every document, in the order they were first saved.
    [[nodiscard]] LNSTATUS ListDocuments(std::vector<std::string>* pvUnids);
    // Of the documents of a folder found by name ignoring case (LNERR_FOLDER_NOT_FOUND).
    [[nodiscard]] LNSTATUS ListFolderDocuments(const std::string& strFolderName,
                                               std::vector<std::string>* pvUnids);
    // One document with its items and attachments; the attachments' bytes only when
    // bWithContent (else HasContent() is false and GetSize() still tells the size).
    [[nodiscard]] LNSTATUS ReadDocument(const std::string& strUnid, bool bWithContent,
                                        CStoredDocument* pDocument);
    // From BeginSnapshot to EndSnapshot (or Close) every call sees the database as it was
    // at BeginSnapshot, whatever another program saves meanwhile, and the calls take the
    // file's locks once instead of each on its own: a reader of many documents (the
    // export) holds one. A write through an attached database must wait for its end.
    [[nodiscard]] LNSTATUS BeginSnapshot();
    void EndSnapshot();
    // Runs SQLite's full integrity check; 0 when *pstrResult is "ok", else
    // LNERR_DAMAGED_DATABASE with SQLite's findings in *pstrResult.
    [[nodiscard]] LNSTATUS CheckIntegrity(std::string* pstrResult);

    [[nodiscard]] std::string GetLastErrorText() const;

private:
    [[nodiscard]] CNotesStore* Store() const { return m_pStore.get(); }

    std::shared_ptr<CNotesStore> m_pStore;
    bool m_bSnapshot = false;  // BeginSnapshot's read is held for this reader
};
