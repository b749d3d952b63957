#pragma once
// LNItem: one item of a document as it is stored: its name, kind, flags, place among the
// document's items and attachments, and its value. Items are values: a copy is
// independent of the document it came from.

#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_text.h"

#include <cstdint>
#include <string>

// The number a raw item carries with its bytes (21 for an HTML body piece). Any value
// from 1 to 65535; its meaning is the caller's.
using LNITEMTYPE = unsigned short;
// Item flags are stored as given (4 marks a summary item shown in views).
using LNITEMFLAGS = unsigned long;
constexpr LNITEMFLAGS LNITEMFLAGS_SUMMARY = 0x0004;

// What CreateItem does when the document already holds items of that name (names are
// compared ignoring ASCII case). Without either option the item is added.
using LNITEMOPTION = unsigned long;
constexpr LNITEMOPTION LNITEMOPTION_APPEND = 0x10000;   // add one more item of that name
constexpr LNITEMOPTION LNITEMOPTION_REPLACE = 0x20000;  // drop earlier items of that name first

enum LNITEMKIND {
    LNITEMKIND_NONE,       // a null item
    LNITEMKIND_TEXT,       // one text value (or none)
    LNITEMKIND_TEXT_LIST,  // two or more text values
    LNITEMKIND_DATETIMES,  // one or more date-time values
    LNITEMKIND_RAW,        // bytes with an item type number
};

// Longest item name, in bytes.
constexpr int64_t kMaxItemNameBytes = 255;
// Largest single value (raw item bytes, attachment) a database holds: SQLite's
// default limit of 10^9 bytes for one value, less room for the rest of its row. The
// items of one document are kept together, so this also bounds all of them together.
constexpr int64_t kMaxStoredValueBytes = 999'000'000;

class LNItem {
public:
    LNItem() = default;

    [[nodiscard]] static LNItem MakeText(const LNString& strName, const LNText& value,
                                         LNITEMFLAGS nFlags);
    [[nodiscard]] static LNItem MakeDatetimes(const LNString& strName, const LNDatetimes& value,
                                              LNITEMFLAGS nFlags);
    [[nodiscard]] static LNItem MakeRaw(const LNString& strName, LNITEMTYPE nType,
                                        std::string bytes, LNITEMFLAGS nFlags);

    [[nodiscard]] bool IsNull() const { return m_nKind == LNITEMKIND_NONE; }
    [[nodiscard]] const LNString& GetName() const { return m_strName; }
    [[nodiscard]] LNITEMKIND GetKind() const { return m_nKind; }
    // The item type number of a raw item; 0 for the other kinds.
    [[nodiscard]] LNITEMTYPE GetRawType() const { return m_nRawType; }
    [[nodiscard]] LNITEMFLAGS GetFlags() const { return m_nFlags; }
    // Place of the item in its document, counted from 1 over items and attachments
    // together; 0 for an item not taken from a document.
    [[nodiscard]] int64_t GetPosition() const { return m_nPosition; }
    void SetPosition(int64_t nPosition) { m_nPosition = nPosition; }

    // The value; only the one that matches GetKind() is filled.
    [[nodiscard]] const LNText& GetText() const { return m_txtValue; }
    [[nodiscard]] const LNDatetimes& GetDatetimes() const { return m_dtsValue; }
    [[nodiscard]] const std::string& GetRawBytes() const { return m_rawBytes; }
    // Size of the value in bytes (text: the UTF-8 bytes of all values).
    [[nodiscard]] int64_t GetValueByteLength() const;

    friend bool operator==(const LNItem&, const LNItem&) = default;

private:
    LNString m_strName;
    LNITEMKIND m_nKind = LNITEMKIND_NONE;
    LNITEMTYPE m_nRawType = 0;
    LNITEMFLAGS m_nFlags = 0;
    int64_t m_nPosition = 0;
    LNText m_txtValue;
    LNDatetimes m_dtsValue;
    std::string m_rawBytes;
};
