#include "notes/lnapi/ln_view_folder.h"

#include "notes/lnapi/internal/note_data.h"
#include "notes/lnapi/internal/notes_store.h"
#include "notes/lnapi/internal/throw_status.h"
#include "notes/lnapi/ln_note.h"

LNSTATUS LNViewFolder::FolderAddDocument(const LNDocument& document)
{
    if (!m_pStore) ThrowLnStatus(LNERR_FOLDER_NOT_OPEN);
    if (!document.m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
    if (document.m_pNote->pStore != m_pStore) ThrowLnStatus(LNERR_OTHER_DATABASE);
    if (document.m_pNote->nNoteId == 0) ThrowLnStatus(LNERR_NOTE_NOT_SAVED);
    if (const LNSTATUS nStatus = m_pStore->AddToFolder(m_nFolderId, document.m_pNote->nNoteId)) {
        ThrowLnStatus(nStatus);
    }
    return LNNOERROR;
}

LNSTATUS LNViewFolder::Save(LNINT nFlags)
{
    if (nFlags != 0) ThrowLnStatus(LNERR_INVALID_ARGUMENT);
    if (!m_pStore) ThrowLnStatus(LNERR_FOLDER_NOT_OPEN);
    if (const LNSTATUS nStatus = m_pStore->TouchFolder(m_nFolderId)) ThrowLnStatus(nStatus);
    return LNNOERROR;
}

LNSTATUS LNViewFolder::Close()
{
    m_pStore.reset();
    m_nFolderId = 0;
    m_strName = LNString();
    return LNNOERROR;
}
