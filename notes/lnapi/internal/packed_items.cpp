/*
 * Turns a list of items into one byte record and reads it back. Each item is written as a varint
 * position, one kind byte, a varint raw type, varint flags, a length-prefixed name, a varint value
 * count, and then each value with its own length prefix. PackItems measures the whole record first
 * and refuses it when it is larger than nMaxBytes. UnpackItems rebuilds the items through
 * CRecordReader and fails on any field that is cut short, too long or out of range. Varints store
 * seven bits per byte, lowest first, with the high bit set on every byte but the last.
 */
#include "notes/lnapi/internal/packed_items.h"

#include <cstdint>
#include <limits>

namespace {

// A 64-bit value needs ten 7-bit groups: nine give 63 bits, and the tenth carries the last bit.
constexpr int kMaxVarintBytes = 10;

// For example, 300 is written as 0xAC (its low seven bits 0x2C plus the continuation bit), then
// 0x02.
void PutVarint(uint64_t nValue, std::string* pOut)
{
    while (nValue >= 0x80) {
        pOut->push_back(static_cast<char>((nValue & 0x7F) | 0x80));
        nValue >>= 7;
    }
    pOut->push_back(static_cast<char>(nValue));
}

// Counts the same groups PutVarint writes, so PackItems' size pass matches the bytes written: 127
// takes 1 byte and 128 takes 2.
size_t VarintSize(uint64_t nValue)
{
    size_t nBytes = 1;
    while (nValue >= 0x80) {
        nValue >>= 7;
        ++nBytes;
    }
    return nBytes;
}

// Bytes in CRecordReader reads this length-prefixed form back.
void PutBytes(std::string_view bytes, std::string* pOut)
{
    PutVarint(bytes.size(), pOut);
    pOut->append(bytes);
}

// Reads the record front to back; every read checks the bytes left.
class CRecordReader {
public:
    explicit CRecordReader(std::string_view bytes) : m_svBytes(bytes) {}

    [[nodiscard]] bool AtEnd() const { return m_nOffset == m_svBytes.size(); }

    [[nodiscard]] bool Varint(uint64_t* pnValue)
    {
        uint64_t nValue = 0;
        // Fails when the input ends inside a varint, or when no terminating byte comes within ten
        // bytes; the tenth-byte check also refuses a continuation bit there.
        for (int i = 0; i < kMaxVarintBytes; ++i) {
            if (m_nOffset == m_svBytes.size()) return false;
            const auto nByte = static_cast<unsigned char>(m_svBytes[m_nOffset++]);
            // the tenth byte holds the 64th bit only
            if (i == kMaxVarintBytes - 1 && nByte > 1) return false;
            nValue |= uint64_t{nByte & 0x7FU} << (7 * i);
            if ((nByte & 0x80U) == 0) {
                *pnValue = nValue;
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] bool Byte(unsigned char* pnValue)
    {
        if (m_nOffset == m_svBytes.size()) return false;
        *pnValue = static_cast<unsigned char>(m_svBytes[m_nOffset++]);
        return true;
    }

    [[nodiscard]] bool Bytes(std::string_view* pBytes)
    {
        uint64_t nLength = 0;
        // The length is compared with the bytes left before substr. A claimed length longer than
        // the rest fails instead of reaching past the end, and the offset never exceeds the size,
        // so the subtraction cannot wrap.
        if (!Varint(&nLength) || nLength > m_svBytes.size() - m_nOffset) return false;
        *pBytes = m_svBytes.substr(m_nOffset, static_cast<size_t>(nLength));
        m_nOffset += static_cast<size_t>(nLength);
        return true;
    }

private:
    std::string_view m_svBytes;
    size_t m_nOffset = 0;
};

// The values of an item as the record holds them: text bytes, date-time texts, or the
// raw bytes as the one value.
std::vector<std::string_view> ValuesOf(const LNItem& item, std::vector<std::string>* pvDateTexts)
{
    std::vector<std::string_view> vValues;
    switch (item.GetKind()) {
    case LNITEMKIND_TEXT:
    case LNITEMKIND_TEXT_LIST:
        for (const LNString& strValue : item.GetText().GetValues()) vValues.push_back(strValue.GetBytes());
        break;
    case LNITEMKIND_DATETIMES:
        // The dates are stored in pvDateTexts before any view is taken, because a push_back could
        // move earlier strings. The vector is cleared on each call, so the returned views are
        // valid only until the next call; both passes of PackItems use them before calling again.
        pvDateTexts->clear();
        for (const LNDatetime& value : item.GetDatetimes().GetValues()) pvDateTexts->push_back(value.GetText());
        for (const std::string& strText : *pvDateTexts) vValues.push_back(strText);
        break;
    case LNITEMKIND_RAW:
        vValues.push_back(item.GetRawBytes());
        break;
    case LNITEMKIND_NONE:
        break;
    }
    return vValues;
}

} // namespace

bool PackItems(const std::vector<LNItem>& vItems, int64_t nMaxBytes, std::string* pRecord)
{
    // sized first, so that a large body is copied once and never reallocated
    std::vector<std::string> vDateTexts;
    // The first pass adds up exactly what the second pass writes: one byte for the kind, plus the
    // varint and length-prefix sizes.
    uint64_t nSize = 0;
    for (const LNItem& item : vItems) {
        nSize += VarintSize(static_cast<uint64_t>(item.GetPosition())) + 1 + VarintSize(item.GetRawType()) +
                 VarintSize(item.GetFlags()) + VarintSize(item.GetName().GetBytes().size()) +
                 item.GetName().GetBytes().size();
        const std::vector<std::string_view> vValues = ValuesOf(item, &vDateTexts);
        nSize += VarintSize(vValues.size());
        for (std::string_view value : vValues) nSize += VarintSize(value.size()) + value.size();
    }
    // A record that is too large returns false and leaves *pRecord unchanged.
    if (nSize > static_cast<uint64_t>(nMaxBytes)) return false;
    std::string record;
    record.reserve(nSize);
    for (const LNItem& item : vItems) {
        PutVarint(static_cast<uint64_t>(item.GetPosition()), &record);
        record.push_back(static_cast<char>(item.GetKind()));
        PutVarint(item.GetRawType(), &record);
        PutVarint(item.GetFlags(), &record);
        PutBytes(item.GetName().GetBytes(), &record);
        const std::vector<std::string_view> vValues = ValuesOf(item, &vDateTexts);
        PutVarint(vValues.size(), &record);
        for (std::string_view value : vValues) PutBytes(value, &record);
    }
    *pRecord = std::move(record);
    return true;
}

bool UnpackItems(std::string_view bytes, std::vector<LNItem>* pvItems)
{
    CRecordReader reader(bytes);
    std::vector<LNItem> vItems;
    while (!reader.AtEnd()) {
        uint64_t nPosition = 0;
        unsigned char nKind = 0;
        uint64_t nRawType = 0;
        uint64_t nFlags = 0;
        std::string_view name;
        uint64_t nValues = 0;
        if (!reader.Varint(&nPosition) || !reader.Byte(&nKind) || !reader.Varint(&nRawType) ||
            !reader.Varint(&nFlags) || !reader.Bytes(&name) || !reader.Varint(&nValues)) {
            return false;
        }
        // The name must be non-empty and at most kMaxItemNameBytes, and position, raw type and
        // flags must fit their target types; otherwise the whole record is refused.
        if (name.empty() || static_cast<int64_t>(name.size()) > kMaxItemNameBytes ||
            nPosition > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
            nRawType > std::numeric_limits<LNITEMTYPE>::max() ||
            nFlags > std::numeric_limits<LNITEMFLAGS>::max()) {
            return false;
        }
        const LNString strName{std::string(name)};
        const auto nItemFlags = static_cast<LNITEMFLAGS>(nFlags);
        std::string_view value;
        LNItem item;
        switch (nKind) {
        case LNITEMKIND_TEXT:
        case LNITEMKIND_TEXT_LIST: {
            LNText text;
            // The count is not checked in advance, but each value uses at least its length byte,
            // so a false count fails once the bytes run out.
            for (uint64_t i = 0; i < nValues; ++i) {
                if (!reader.Bytes(&value)) return false;
                text << LNString(std::string(value));
            }
            item = LNItem::MakeText(strName, text, nItemFlags);
            break;
        }
        case LNITEMKIND_DATETIMES: {
            LNDatetimes datetimes;
            for (uint64_t i = 0; i < nValues; ++i) {
                LNDatetime datetime;
                if (!reader.Bytes(&value) || datetime.SetText(value) != LNNOERROR ||
                    datetimes.Append(datetime) != LNNOERROR) {
                    return false;
                }
            }
            item = LNItem::MakeDatetimes(strName, datetimes, nItemFlags);
            break;
        }
        case LNITEMKIND_RAW:
            // A raw item must hold exactly one value.
            if (nValues != 1 || !reader.Bytes(&value)) return false;
            item = LNItem::MakeRaw(strName, static_cast<LNITEMTYPE>(nRawType), std::string(value), nItemFlags);
            break;
        default:
            return false;
        }
        item.SetPosition(static_cast<int64_t>(nPosition));
        vItems.push_back(std::move(item));
    }
    *pvItems = std::move(vItems);
    return true;
}
