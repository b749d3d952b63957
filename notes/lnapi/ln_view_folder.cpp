/*
 * Folder handle operations over a CNotesStore that copies share. FolderAddDocument and Save report
 * failure by ThrowLnStatus and otherwise return LNNOERROR; Close only drops this handle's state.
 */
#include "notes/lnapi/ln_view_folder.h"

#include "notes/lnapi/internal/note_data.h"
#include "notes/lnapi/internal/notes_store.h"
#include "notes/lnapi/internal/throw_status.h"
#include "notes/lnapi/ln_note.h"

LNSTATUS LNViewFolder::FolderAddDocument(const LNDocument& document)
{
    return ThrowingOnlyStatuses([&] {
        if (!document.m_pNote) ThrowLnStatus(LNERR_NOTE_NOT_OPEN);
        CNoteData* pNote = document.m_pNote.get();
        // a document whose save waits for this entry is not kept without it
        auto Refuse = [pNote](LNSTATUS nStatus) {
            pNote->Store->DropPendingSave(pNote);
            ThrowLnStatus(nStatus);
        };
        if (!m_pStore) Refuse(LNERR_FOLDER_NOT_OPEN);
        if (pNote->Store != m_pStore) Refuse(LNERR_OTHER_DATABASE);
        if (const LNSTATUS nStatus = m_pStore->AddToFolder(m_nFolderId, pNote)) ThrowLnStatus(nStatus);
        return LNNOERROR;
    });
}

LNSTATUS LNViewFolder::Save(LNINT nFlags)
{
    // These checks throw before ThrowingOnlyStatuses is entered.
    if (nFlags != 0) ThrowLnStatus(LNERR_INVALID_ARGUMENT);
    if (!m_pStore) ThrowLnStatus(LNERR_FOLDER_NOT_OPEN);
    return ThrowingOnlyStatuses([&] {
        if (const LNSTATUS nStatus = m_pStore->TouchFolder(m_nFolderId)) ThrowLnStatus(nStatus);
        return LNNOERROR;
    });
}

LNSTATUS LNViewFolder::Close()
{
    // Only this handle's reference to the store is released; the store lives on while any other
    // copy holds it.
    m_pStore.reset();
    m_nFolderId = 0;
    m_strName = LNString();
    return LNNOERROR;
}
