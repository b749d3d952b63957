/*
 * Holds the message list as a flat table. Every row added stays in m_vecRows at the position equal
 * to its RowId, while m_vecShown holds the RowIds of the rows that pass the column filters, in the
 * current sort order, and is all that views see. AppendRow shows a row at once; QueueRow stores
 * rows and lets a short timer show them in one FlushQueuedRows pass. m_nFirstQueued marks the
 * first stored row not yet placed in m_vecShown. A sort or filter change rebuilds m_vecShown in
 * one reset, and RemoveAllRows empties everything and reuses the text store.
 */
#include "message_list_model.h"

#include "mail/mail_parts.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// headerData indexes this by section, so the order must match the column numbers.
const char* const kHeaderTexts[] = {"S.No.", "Attachment", "To", "From", "Subject", "Date/Time", "Folder"};

}  // namespace

CMailRecordNeeds GetMessageRowNeeds()
{
    // The posted date is added so rows can get a DateInstant for sorting by date.
    CMailRecordNeeds needs = GetSummaryNeeds();
    needs.PostedDate = true;
    return needs;
}

CMessageRow MakeMessageRow(CMessageTextStore& store, CMessageTextStore::CWriter& writer, const CMailSummary& summary,
                           std::string_view fileName)
{
    CMessageRow row;
    // Each text goes through the store with the given writer. SerialNo, RowId, FolderText and
    // DateInstant keep their defaults here.
    row.ToText = store.Keep(writer, summary.ToText);
    row.FromText = store.Keep(writer, summary.FromText);
    row.SubjectText = store.Keep(writer, summary.SubjectText);
    row.DateText = store.Keep(writer, summary.DateText);
    row.HasAttachment = summary.HasAttachment;
    row.FileName = store.Keep(writer, fileName);
    return row;
}

CMessageRow MakeMessageRow(CMessageTextStore& store, CMessageTextStore::CWriter& writer, const CMailRecord& record,
                           std::string_view fileName)
{
    CMessageRow row = MakeMessageRow(store, writer, BuildMailSummary(record), fileName);
    // Only a record with a posted date gets an instant; rows without one sort by date text.
    if (record.PostedDate)
        row.DateInstant = record.PostedDate->UtcSeconds;
    return row;
}

CMessageListModel::CMessageListModel(QObject* pParent)
    : QAbstractTableModel(pParent),
      m_iconSerial(QStringLiteral(":/icons/grid/serial.svg")),
      m_iconAttachment(QStringLiteral(":/icons/grid/attachment.svg"))
{
}

QStringView CMessageListModel::CellText(const CMessageRow& row, int nColumn)
{
    switch (nColumn) {
    case kTo: return row.ToText;
    case kFrom: return row.FromText;
    case kSubject: return row.SubjectText;
    case kDateTime: return row.DateText;
    case kFolder: return row.FolderText;
    // The attachment column's text is "Yes" or empty, so its filter matches on that word; the
    // serial number has no text here.
    case kAttachment: return row.HasAttachment ? u"Yes" : QStringView();
    default: return {};
    }
}

bool CMessageListModel::PassesFilter(const CMessageRow& row) const
{
    for (int nColumn = kFirstFilterColumn; nColumn < kColumnCount; ++nColumn) {
        const QString& strFilter = m_arrFilters[static_cast<std::size_t>(nColumn)];
        // Every non-empty filter must occur, ignoring case, within its column's text: with "bob"
        // on From and "inv" on Subject, a row must match both.
        if (!strFilter.isEmpty() && !CellText(row, nColumn).contains(strFilter, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool CMessageListModel::ShownBefore(std::size_t nLeft, std::size_t nRight) const
{
    const CMessageRow& left = m_vecRows[nLeft];
    const CMessageRow& right = m_vecRows[nRight];
    int nOrder = 0;
    switch (m_nSortColumn) {
    case kSerialNo:
        nOrder = left.SerialNo < right.SerialNo ? -1 : (left.SerialNo > right.SerialNo ? 1 : 0);
        break;
    case kDateTime:
        // Rows with an instant compare numerically; in ascending order they come before rows
        // without one, and two rows without one compare their date texts.
        if (left.DateInstant && right.DateInstant)
            nOrder = *left.DateInstant < *right.DateInstant ? -1 : (*left.DateInstant > *right.DateInstant ? 1 : 0);
        else if (left.DateInstant || right.DateInstant)
            nOrder = left.DateInstant ? -1 : 1;
        else
            nOrder = CellText(left, kDateTime).compare(CellText(right, kDateTime), Qt::CaseInsensitive);
        break;
    default:
        nOrder = CellText(left, m_nSortColumn).compare(CellText(right, m_nSortColumn), Qt::CaseInsensitive);
        break;
    }
    // Descending flips the comparison but not the tie-break: equal rows keep RowId order either
    // way, which makes this a strict order that std::sort and upper_bound can use.
    if (m_eSortOrder == Qt::DescendingOrder)
        nOrder = -nOrder;
    return nOrder != 0 ? nOrder < 0 : nLeft < nRight;
}

void CMessageListModel::RebuildShownRows()
{
    beginResetModel();
    // Queued rows are taken into the rebuild, so a pending flush afterwards finds nothing to do.
    m_nFirstQueued = m_vecRows.size();
    m_vecShown.clear();
    m_vecShown.reserve(m_vecRows.size());
    for (std::size_t i = 0; i < m_vecRows.size(); ++i)
        if (PassesFilter(m_vecRows[i]))
            m_vecShown.push_back(i);
    if (m_nSortColumn == kTo || m_nSortColumn == kFrom || m_nSortColumn == kSubject || m_nSortColumn == kFolder) {
        // Case-folded once per row rather than once per comparison.
        std::vector<QString> keys(m_vecRows.size());
        for (const std::size_t i : m_vecShown)
            keys[i] = CellText(m_vecRows[i], m_nSortColumn).toString().toCaseFolded();
        const bool bDescending = m_eSortOrder == Qt::DescendingOrder;
        std::sort(m_vecShown.begin(), m_vecShown.end(), [&](std::size_t nLeft, std::size_t nRight) {
            const int nOrder = keys[nLeft].compare(keys[nRight]);
            if (nOrder != 0)
                return bDescending ? nOrder > 0 : nOrder < 0;
            return nLeft < nRight;
        });
    } else if (m_nSortColumn >= 0) {
        std::sort(m_vecShown.begin(), m_vecShown.end(),
                  [this](std::size_t nLeft, std::size_t nRight) { return ShownBefore(nLeft, nRight); });
    }
    endResetModel();
}

void CMessageListModel::AppendRow(CMessageRow row)
{
    // RowId is the row's position in m_vecRows.
    row.RowId = static_cast<std::int64_t>(m_vecRows.size());
    m_vecRows.push_back(std::move(row));
    emit RowHeld(m_vecRows.back().RowId);
    // Flushing shows this row and any still-queued ones at once.
    FlushQueuedRows();
}

void CMessageListModel::AppendRow(const CMailRecord& record, std::string_view fileName)
{
    CMessageRow row = MakeMessageRow(m_textStore, m_writerOwn, record, fileName);
    // Numbered one past the current row count, so the first row gets 1.
    row.SerialNo = GetRowCount() + 1;
    AppendRow(row);
}

void CMessageListModel::QueueRow(CMessageRow row)
{
    row.RowId = static_cast<std::int64_t>(m_vecRows.size());
    m_vecRows.push_back(std::move(row));
    emit RowHeld(m_vecRows.back().RowId);
    // Only the first row of a batch starts a timer; rows queued before it fires share that one
    // flush.
    if (!m_bFlushPlanned) {
        m_bFlushPlanned = true;
        QTimer::singleShot(kQueueDelayMs, this, &CMessageListModel::FlushQueuedRows);
    }
}

void CMessageListModel::FlushQueuedRows()
{
    m_bFlushPlanned = false;
    // Nothing is pending, e.g. after a rebuild already took the queued rows.
    if (m_nFirstQueued >= m_vecRows.size())
        return;
    // Unsorted rows go to the end in one insertion; sorted ones are placed one by one, one insert
    // signal each.
    if (m_nSortColumn < 0) {
        // Unsorted: the passing rows go to the end in one insertion.
        std::vector<std::size_t> vecPassing;
        for (std::size_t nId = m_nFirstQueued; nId < m_vecRows.size(); ++nId)
            if (PassesFilter(m_vecRows[nId]))
                vecPassing.push_back(nId);
        m_nFirstQueued = m_vecRows.size();
        if (vecPassing.empty())
            return;
        const int nFirst = static_cast<int>(m_vecShown.size());
        beginInsertRows({}, nFirst, nFirst + static_cast<int>(vecPassing.size()) - 1);
        m_vecShown.insert(m_vecShown.end(), vecPassing.begin(), vecPassing.end());
        endInsertRows();
        return;
    }
    while (m_nFirstQueued < m_vecRows.size())
        ShowRow(m_nFirstQueued++);
}

void CMessageListModel::ShowRow(std::size_t nId)
{
    if (!PassesFilter(m_vecRows[nId]))
        return;
    // Binary search by the current order: with shown serials [1, 2, 4] sorted ascending, a row
    // with serial 3 goes to row 2.
    const auto itPlace = std::upper_bound(m_vecShown.begin(), m_vecShown.end(), nId, [this](std::size_t nLeft, std::size_t nRight) {
        return ShownBefore(nLeft, nRight);
    });
    const int nRow = static_cast<int>(itPlace - m_vecShown.begin());
    beginInsertRows({}, nRow, nRow);
    m_vecShown.insert(itPlace, nId);
    endInsertRows();
}

void CMessageListModel::RemoveAllRows()
{
    // The reset begins before rows and texts go, and the rows are cleared before the store is
    // reused, so no row refers to reused text.
    beginResetModel();
    m_vecRows.clear();
    m_vecShown.clear();
    m_nFirstQueued = 0;
    m_writerOwn = {};
    m_textStore.Reuse();
    endResetModel();
}

void CMessageListModel::ReserveRows(std::size_t nCount)
{
    // Memory kept from a much longer list goes back.
    if (m_vecRows.empty() && m_vecRows.capacity() > 2 * nCount + 1024) {
        m_vecRows = {};
        m_vecShown = {};
    }
    m_vecRows.reserve(nCount);
    m_vecShown.reserve(nCount);
}

const CMessageRow* CMessageListModel::FindRow(std::int64_t nRowId) const
{
    // A RowId is a position in m_vecRows, so the lookup is direct.
    if (nRowId < 0 || nRowId >= GetRowCount())
        return nullptr;
    return &m_vecRows[static_cast<std::size_t>(nRowId)];
}

std::int64_t CMessageListModel::RowIdAt(int nShownRow) const
{
    if (nShownRow < 0 || nShownRow >= rowCount())
        return -1;
    // Maps a view row back to its RowId; out of range gives -1.
    return static_cast<std::int64_t>(m_vecShown[static_cast<std::size_t>(nShownRow)]);
}

void CMessageListModel::SortByColumn(int nColumn, Qt::SortOrder eOrder)
{
    // Out-of-range columns are ignored.
    if (nColumn < 0 || nColumn >= kColumnCount)
        return;
    m_nSortColumn = nColumn;
    m_eSortOrder = eOrder;
    RebuildShownRows();
}

void CMessageListModel::SetFilter(int nColumn, const QString& strText)
{
    if (nColumn < kFirstFilterColumn || nColumn >= kColumnCount)
        return;
    QString& strFilter = m_arrFilters[static_cast<std::size_t>(nColumn)];
    // Unchanged text skips the rebuild and its reset.
    if (strFilter == strText)
        return;
    strFilter = strText;
    RebuildShownRows();
}

int CMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_vecShown.size());
}

int CMessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CMessageListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CMessageRow& row = m_vecRows[m_vecShown[static_cast<std::size_t>(index.row())]];
    const int nColumn = index.column();
    switch (nRole) {
    case Qt::DisplayRole:
        // The serial number is formatted from SerialNo, since CellText has no text for it.
        if (nColumn == kSerialNo)
            return QString::number(row.SerialNo);
        return CellText(row, nColumn).toString();
    case Qt::DecorationRole:
        if (nColumn == kSerialNo)
            return m_iconSerial;
        if (nColumn == kAttachment && row.HasAttachment)
            return m_iconAttachment;
        return {};
    case Qt::TextAlignmentRole:
        // Columns numbered kTo and above are centred; earlier ones align left.
        if (nColumn >= kTo)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case kRowIdRole:
        // Gives callers the RowId for a view row, for use with FindRow.
        return QVariant::fromValue<qlonglong>(row.RowId);
    default:
        return {};
    }
}

QVariant CMessageListModel::headerData(int nSection, Qt::Orientation eOrientation, int nRole) const
{
    // Vertical headers show empty text.
    if (eOrientation == Qt::Vertical)
        return nRole == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (nSection < 0 || nSection >= kColumnCount)
        return {};
    const QString strText = QString::fromLatin1(kHeaderTexts[nSection]);
    switch (nRole) {
    case Qt::DisplayRole:
        // The first two show their image instead of their text.
        return nSection <= kAttachment ? QString() : strText;
    case Qt::DecorationRole:
        if (nSection == kSerialNo)
            return m_iconSerial;
        if (nSection == kAttachment)
            return m_iconAttachment;
        return {};
    case Qt::ToolTipRole:
    // Tooltips and accessible text keep the header name, including for the two image-only columns.
    case Qt::AccessibleTextRole:
        return strText;
    default:
        return {};
    }
}
