/*
 * Builds LNItem values with three factory functions and measures an item's value. Each factory
 * sets the name, kind and flags and fills only the value member that matches the kind. Position is
 * left at 0; the document sets it when the item is added.
 */
#include "notes/lnapi/ln_item.h"

LNItem LNItem::MakeText(const LNString& strName, const LNText& value, LNITEMFLAGS nFlags)
{
    LNItem item;
    item.m_strName = strName;
    // Zero or one value gives LNITEMKIND_TEXT, and two or more give LNITEMKIND_TEXT_LIST. For
    // example, a list of two values gets kind LNITEMKIND_TEXT_LIST.
    item.m_nKind = value.GetCount() > 1 ? LNITEMKIND_TEXT_LIST : LNITEMKIND_TEXT;
    item.m_nFlags = nFlags;
    item.m_txtValue = value;
    return item;
}

LNItem LNItem::MakeDatetimes(const LNString& strName, const LNDatetimes& value,
                             LNITEMFLAGS nFlags)
{
    LNItem item;
    item.m_strName = strName;
    item.m_nKind = LNITEMKIND_DATETIMES;
    item.m_nFlags = nFlags;
    item.m_dtsValue = value;
    return item;
}

LNItem LNItem::MakeRaw(const LNString& strName, LNITEMTYPE nType, std::string bytes,
                       LNITEMFLAGS nFlags)
{
    LNItem item;
    item.m_strName = strName;
    item.m_nKind = LNITEMKIND_RAW;
    item.m_nRawType = nType;
    item.m_nFlags = nFlags;
    item.m_rawBytes = std::move(bytes);
    return item;
}

int64_t LNItem::GetValueByteLength() const
{
    switch (m_nKind) {
    case LNITEMKIND_TEXT:
    case LNITEMKIND_TEXT_LIST: {
        int64_t nBytes = 0;
        for (const LNString& strValue : m_txtValue.GetValues()) nBytes += strValue.GetByteLength();
        return nBytes;
    }
    case LNITEMKIND_DATETIMES: {
        int64_t nBytes = 0;
        for (const LNDatetime& value : m_dtsValue.GetValues()) {
            // Date-times are measured by their ISO text. "2015-01-12T11:20:30+02:00" counts 25
            // bytes, and a date alone such as "2015-01-12" counts 10.
            nBytes += static_cast<int64_t>(value.GetText().size());
        }
        return nBytes;
    }
    case LNITEMKIND_RAW:
        return static_cast<int64_t>(m_rawBytes.size());
    case LNITEMKIND_NONE:
        break;
    }
    return 0;
}
