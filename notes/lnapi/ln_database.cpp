/*
 * Implements the database handle as a forwarder to a shared CNotesStore. Each call checks that a
 * store was given and that its arguments are valid, then hands the work to the store; calls that
 * allocate run inside ReturningStatus, so running out of memory comes back as LNERR_OUT_OF_MEMORY.
 * Folders and documents made here receive the same store pointer, which is how they go on
 * referring to this database. Reading the title or replica id gives an empty string instead of a
 * status when it fails.
 */
#include "notes/lnapi/ln_database.h"

#include "notes/lnapi/internal/note_data.h"
#include "notes/lnapi/internal/notes_store.h"
#include "notes/lnapi/internal/random_id.h"
#include "notes/lnapi/internal/throw_status.h"
#include "notes/lnapi/ln_note.h"
#include "notes/lnapi/ln_view_folder.h"

namespace {

// Sixteen bytes give a 32-character hexadecimal UNID.
constexpr int kUnidBytes = 16;

std::vector<std::string> BytesOfValues(const LNText& values)
{
    std::vector<std::string> vBytes;
    // Values are copied as raw bytes, in their order, so the store receives plain strings.
    for (const LNString& strValue : values.GetValues()) vBytes.push_back(strValue.GetBytes());
    return vBytes;
}

} // namespace

LNSTATUS LNDatabase::Open(LNDBOPENFLAGS nFlags)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    // Any bit other than LNDBOPEN_READ_ONLY is refused: nFlags 3 gives LNERR_INVALID_ARGUMENT.
    if ((nFlags & ~LNDBOPEN_READ_ONLY) != 0) return LNERR_INVALID_ARGUMENT;
    return ReturningStatus([&] { return m_pStore->OpenExisting((nFlags & LNDBOPEN_READ_ONLY) != 0); });
}

LNSTATUS LNDatabase::Close()
{
    // Without a store nothing was ever opened, so closing succeeds and does nothing.
    if (!m_pStore) return LNNOERROR;
    return m_pStore->Close();
}

bool LNDatabase::IsOpen() const
{
    return m_pStore && m_pStore->IsOpen();
}

bool LNDatabase::IsReadOnly() const
{
    return m_pStore && m_pStore->IsReadOnly();
}

LNString LNDatabase::GetFilePath() const
{
    return m_pStore ? LNString(m_pStore->GetPath()) : LNString();
}

LNString LNDatabase::GetTitle() const
{
    std::string strTitle;
    // GetInfo is given only the output that is wanted; the other pointer is null.
    if (!m_pStore || m_pStore->GetInfo(&strTitle, nullptr) != LNNOERROR) return {};
    return LNString(strTitle);
}

LNString LNDatabase::GetReplicaID() const
{
    std::string strReplicaId;
    if (!m_pStore || m_pStore->GetInfo(nullptr, &strReplicaId) != LNNOERROR) return {};
    return LNString(strReplicaId);
}

LNSTATUS LNDatabase::SetTitle(const LNString& strTitle)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return ReturningStatus([&] { return m_pStore->SetTitle(strTitle.GetBytes()); });
}

LNSTATUS LNDatabase::GetViewFolder(const LNString& strName, LNViewFolder* pFolder)
{
    if (pFolder == nullptr) return LNERR_INVALID_ARGUMENT;
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return ReturningStatus([&] {
        int64_t nFolderId = 0;
        std::string strStoredName;
        if (const LNSTATUS nStatus = m_pStore->FindFolder(strName.GetBytes(), &nFolderId, &strStoredName)) {
            return nStatus;
        }
        // *pFolder is written only after the lookup succeeds, so a failed lookup leaves it as it
        // was.
        pFolder->m_pStore = m_pStore;
        pFolder->m_nFolderId = nFolderId;
        // The stored name is used rather than the requested one, since the lookup ignores case and
        // the two may differ.
        pFolder->m_strName = LNString(strStoredName);
        return LNNOERROR;
    });
}

LNSTATUS LNDatabase::CreateFolder(const LNString& strName, LNViewFolder* pFolder)
{
    if (pFolder == nullptr) return LNERR_INVALID_ARGUMENT;
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    if (strName.IsEmpty()) {
        // An empty name is refused here, before the store is asked to create anything.
        return m_pStore->Fail(LNERR_INVALID_FOLDER_NAME, "Cannot create a folder", "the name is empty");
    }
    return ReturningStatus([&] {
        int64_t nFolderId = 0;
        if (const LNSTATUS nStatus = m_pStore->CreateFolder(strName.GetBytes(), &nFolderId)) {
            return nStatus;
        }
        pFolder->m_pStore = m_pStore;
        pFolder->m_nFolderId = nFolderId;
        pFolder->m_strName = strName;
        return LNNOERROR;
    });
}

LNSTATUS LNDatabase::CreateDocument(LNDocument* pDocument)
{
    if (pDocument == nullptr) return LNERR_INVALID_ARGUMENT;
    // Unlike the other calls, making a document also requires the database to be open.
    if (!m_pStore || !m_pStore->IsOpen()) return LNERR_DATABASE_NOT_OPEN;
    return ReturningStatus([&] {
        auto pNote = std::make_shared<CNoteData>();
        pNote->Store = m_pStore;
        pNote->Unid = MakeRandomHexId(kUnidBytes);
        (void)pNote->Created.SetText(CurrentUtcTimeText());
        // A new document's modified time starts equal to its created time.
        pNote->Modified = pNote->Created;
        pDocument->m_pNote = std::move(pNote);
        return LNNOERROR;
    });
}

LNSTATUS LNDatabase::CreateFormDesign(const LNString& strName, const LNText& fields)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    if (strName.IsEmpty()) return LNERR_INVALID_ARGUMENT;
    // The class strings "form" and "folder" keep the two kinds of design apart in the store.
    return m_pStore->AddDesign("form", strName.GetBytes(), BytesOfValues(fields));
}

LNSTATUS LNDatabase::CreateFolderDesign(const LNString& strName, const LNText& columns)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    if (strName.IsEmpty()) return LNERR_INVALID_ARGUMENT;
    return m_pStore->AddDesign("folder", strName.GetBytes(), BytesOfValues(columns));
}

LNSTATUS LNDatabase::SetSizeLimit(int64_t nMaxBytes)
{
    if (!m_pStore) return LNERR_DATABASE_NOT_OPEN;
    return m_pStore->SetSizeLimit(nMaxBytes);
}

std::string LNDatabase::GetLastErrorText() const
{
    // Without a store there is no file for the text to name, so a fixed message is given.
    return m_pStore ? m_pStore->GetLastErrorText() : std::string("No database file was given");
}
