/*
 * Keeps a text item's values in insertion order; SetValue may clear them first, while operator<<
 * only appends.
 */
#include "notes/lnapi/ln_text.h"

LNSTATUS LNText::SetValue(const LNString& strValue, LNBOOL bReplaceAll)
{
    if (bReplaceAll) m_vValues.clear();
    m_vValues.push_back(strValue);
    return LNNOERROR;
}

LNText& LNText::operator<<(const LNString& strValue)
{
    m_vValues.push_back(strValue);
    return *this;
}
