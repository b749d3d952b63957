#include "preview_attachments.h"

#include <utility>

// m_record is declared before m_vItems, so the moved-in record is already stored when the list is
// built from it.
CPreviewAttachments::CPreviewAttachments(CMailRecord record)
    : m_record(std::move(record)), m_vItems(ListStoredAttachments(m_record))
{
}
