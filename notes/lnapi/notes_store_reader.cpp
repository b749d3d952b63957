/*
 * Reads a database through a shared CNotesStore. Open makes a store of its own and Attach shares
 * an LNDatabase's; each read call checks that a store is held and then forwards to it.
 * BeginSnapshot and EndSnapshot bracket one held read, tracked in m_bSnapshot. Close and the
 * destructor end that read before the store is released.
 */
#include "notes/lnapi/notes_store_reader.h"

#include "notes/lnapi/internal/notes_store.h"

CNotesStoreReader::CNotesStoreReader() = default;

// Ends any snapshot still held before m_pStore is destroyed with the object.
CNotesStoreReader::~CNotesStoreReader() { EndSnapshot(); }

LNSTATUS CNotesStoreReader::Open(const std::string& strPath)
{
    auto pStore = std::make_shared<CNotesStore>(strPath);
    const LNSTATUS nStatus = pStore->OpenExisting(true);
    // kept even when it failed: it holds the text of the failure
    m_pStore = std::move(pStore);
    // After a failure m_pStore is still set, so the read calls go to that store instead of
    // returning LNERR_DATABASE_NOT_OPEN, and GetLastErrorText gives its reason.
    return nStatus;
}

LNSTATUS CNotesStoreReader::Attach(const LNDatabase& database)
{
    if (!database.IsOpen()) return LNERR_DATABASE_NOT_OPEN;
    // Replaces any store held before; the database and this reader then use the same connection.
    m_pStore = database.m_pStore;
    return LNNOERROR;
}

void CNotesStoreReader::Close()
{
    EndSnapshot();
    // a store shared with an LNDatabase stays open for it
    if (m_pStore && m_pStore.use_count() == 1) (void)m_pStore->Close();
    // Cleared after closing, so every later call returns LNERR_DATABASE_NOT_OPEN.
    m_pStore.reset();
}

LNSTATUS CNotesStoreReader::GetTitle(std::string* pstrTitle, std::string* pstrReplicaId)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return Store()->GetInfo(pstrTitle, pstrReplicaId);
}

LNSTATUS CNotesStoreReader::ListFolders(std::vector<CStoredFolder>* pvFolders)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return Store()->ListFolders(pvFolders);
}

LNSTATUS CNotesStoreReader::ListDesign(std::vector<CStoredDesign>* pvDesign)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return Store()->ListDesign(pvDesign);
}

LNSTATUS CNotesStoreReader::ListDocuments(std::vector<std::string>* pvUnids)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    // A null folder name asks for every document; ListFolderDocuments passes a name instead.
    return Store()->ListNoteUnids(nullptr, pvUnids);
}

LNSTATUS CNotesStoreReader::ListFolderDocuments(const std::string& strFolderName,
                                                std::vector<std::string>* pvUnids)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return Store()->ListNoteUnids(&strFolderName, pvUnids);
}

LNSTATUS CNotesStoreReader::ReadDocument(const std::string& strUnid, bool bWithContent,
                                         CStoredDocument* pDocument)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return Store()->ReadNote(strUnid, bWithContent, pDocument);
}

LNSTATUS CNotesStoreReader::BeginSnapshot()
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    // A repeated BeginSnapshot does nothing, so the read is begun once and one EndSnapshot ends
    // it.
    if (m_bSnapshot) return LNNOERROR;
    const LNSTATUS nStatus = Store()->BeginRead();
    // Set only on success, so EndSnapshot never ends a read that was not begun.
    m_bSnapshot = nStatus == LNNOERROR;
    return nStatus;
}

void CNotesStoreReader::EndSnapshot()
{
    // EndRead runs only for a read this reader holds; the flag is cleared either way, so a second
    // call does nothing.
    if (m_pStore && m_bSnapshot) Store()->EndRead();
    m_bSnapshot = false;
}

LNSTATUS CNotesStoreReader::CheckIntegrity(std::string* pstrResult)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return Store()->CheckIntegrity(pstrResult);
}

std::string CNotesStoreReader::GetLastErrorText() const
{
    // With no store held there is no store text, so a fixed text is given.
    return m_pStore ? m_pStore->GetLastErrorText() : std::string("No database is open");
}
