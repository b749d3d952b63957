/*
 * Implements the session. Initialize and Term set a flag that gates the database calls, and
 * InitThread and TermThread keep a counter. Each database call binds an LNDatabase to a new
 * CNotesStore built from the path. The create calls then ask that store to create its file
 * exclusively, either empty or from a template store opened separately.
 */
#include "notes/lnapi/ln_session.h"

#include "notes/lnapi/internal/notes_store.h"

namespace {

constexpr int kApiVersion = 800;

} // namespace

LNSTATUS LNNotesSession::Initialize(int nApiVersion, int /*nArgc*/, char** /*ppArgv*/,
                                    LNINT /*nFlags*/, const char* /*pszIniFile*/)
{
    // 799 fails and 800 or 900 pass. The remaining arguments are ignored.
    if (nApiVersion < kApiVersion) return LNERR_INVALID_ARGUMENT;
    m_bInitialized = true;
    return LNNOERROR;
}

LNSTATUS LNNotesSession::Term(LNINT nFlags)
{
    // Term clears the flag whether or not the session was initialized.
    if (nFlags != 0) return LNERR_INVALID_ARGUMENT;
    m_bInitialized = false;
    return LNNOERROR;
}

LNSTATUS LNNotesSession::InitThread()
{
    ++m_nThreadInits;
    return LNNOERROR;
}

LNSTATUS LNNotesSession::TermThread()
{
    // The counter never goes below zero: TermThread at zero fails.
    if (m_nThreadInits == 0) return LNERR_SESSION_NOT_INITIALIZED;
    --m_nThreadInits;
    return LNNOERROR;
}

LNSTATUS LNNotesSession::BindDatabase(const LNString& strPath, LNDatabase* pDatabase)
{
    if (pDatabase == nullptr || strPath.IsEmpty()) return LNERR_INVALID_ARGUMENT;
    // Any store the handle already had is closed first, and its status is ignored.
    if (pDatabase->m_pStore) (void)pDatabase->m_pStore->Close();
    // The new store is constructed from the path only; nothing is opened here.
    pDatabase->m_pStore = std::make_shared<CNotesStore>(strPath.GetBytes());
    return LNNOERROR;
}

LNSTATUS LNNotesSession::GetDatabase(const LNString& strPath, LNDatabase* pDatabase,
                                     const LNString& strServer)
{
    if (!m_bInitialized) return LNERR_SESSION_NOT_INITIALIZED;
    if (!strServer.IsEmpty()) return LNERR_SERVER_NOT_SUPPORTED;
    return BindDatabase(strPath, pDatabase);
}

LNSTATUS LNNotesSession::CreateDatabaseCopyOrReplica(const LNString& strTemplatePath,
                                                     const LNString& strTemplateServer,
                                                     const LNString& strNewPath,
                                                     const LNString& strNewServer,
                                                     const LNCreateDatabaseOptions& options,
                                                     LNDatabase* pNewDatabase, LNBOOL bReplica)
{
    // Checks run in order: initialization, then servers, then the template path.
    if (!m_bInitialized) return LNERR_SESSION_NOT_INITIALIZED;
    if (!strTemplateServer.IsEmpty() || !strNewServer.IsEmpty()) return LNERR_SERVER_NOT_SUPPORTED;
    if (strTemplatePath.IsEmpty()) return LNERR_INVALID_ARGUMENT;
    // The target is bound before the template is read, so template failures can be recorded
    // through target.Fail and read back from pNewDatabase.
    if (const LNSTATUS nStatus = BindDatabase(strNewPath, pNewDatabase)) return nStatus;
    CNotesStore& target = *pNewDatabase->m_pStore;

    // The template store is a local object and is released when this call returns.
    CNotesStore templateStore(strTemplatePath.GetBytes());
    if (const LNSTATUS nStatus = templateStore.OpenTemplate()) {
        return target.Fail(nStatus, "Cannot read the template", templateStore.GetLastErrorText());
    }
    // bReplica is passed on as a bool: any nonzero value keeps the replica id.
    return target.CreateExclusive(&templateStore, options.GetCopyDesignOnly(), bReplica != 0);
}

LNSTATUS LNNotesSession::CreateDatabase(const LNString& strPath, LNDatabase* pNewDatabase)
{
    if (!m_bInitialized) return LNERR_SESSION_NOT_INITIALIZED;
    if (const LNSTATUS nStatus = BindDatabase(strPath, pNewDatabase)) return nStatus;
    // A null template with both flags false asks for an empty database.
    return pNewDatabase->m_pStore->CreateExclusive(nullptr, false, false);
}
