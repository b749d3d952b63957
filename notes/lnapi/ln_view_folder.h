#pragma once
// LNViewFolder: a handle on one folder of a database. Copies refer to the same folder.
//
// FolderAddDocument and Save THROW their failure status (catch (unsigned long)); when
// they return, they return 0. Close never fails.

#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/ln_string.h"

#include <cstdint>
#include <memory>

class CNotesStore;
class LNDocument;

class LNViewFolder {
public:
    LNViewFolder() = default;

    [[nodiscard]] bool IsOpen() const { return m_pStore != nullptr; }
    // The name as it was created (its case), "" when not open.
    [[nodiscard]] const LNString& GetName() const { return m_strName; }

    // Lists a saved document of the same database in the folder; listing it again keeps
    // one entry. Right after the document's Save, the entry is committed together with
    // the document (one transaction): should this call fail, that save is undone too, so
    // that no document is ever stored without the folder it was saved for. Otherwise
    // the entry is its own transaction. Throws LNERR_FOLDER_NOT_OPEN, LNERR_NOTE_NOT_OPEN,
    // LNERR_NOTE_NOT_SAVED, LNERR_OTHER_DATABASE, LNERR_OUT_OF_MEMORY or a write failure.
    LNSTATUS FolderAddDocument(const LNDocument& document);
    // Stores the folder's modification time (its entries are stored as they are added).
    // nFlags must be 0. Throws on failure.
    LNSTATUS Save(LNINT nFlags = 0);
    // Releases this handle; other copies stay usable.
    LNSTATUS Close();

private:
    friend class LNDatabase;

    std::shared_ptr<CNotesStore> m_pStore;
    int64_t m_nFolderId = 0;
    LNString m_strName;
};
