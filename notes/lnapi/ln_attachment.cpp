/*
 * Builds attachments from moved-in parts; GetContent returns one shared empty string when no bytes
 * were read, so it can always return a reference.
 */
#include "notes/lnapi/ln_attachment.h"

LNAttachment::LNAttachment(LNString strName, int64_t nSize, LNDatetime created,
                           LNDatetime modified, std::shared_ptr<const std::string> pContent)
    : m_strName(std::move(strName)),
      m_nSize(nSize),
      m_dtCreated(created),
      m_dtModified(modified),
      m_pContent(std::move(pContent))
{
}

const std::string& LNAttachment::GetContent() const
{
    static const std::string kNoContent;
    return m_pContent ? *m_pContent : kNoContent;
}
