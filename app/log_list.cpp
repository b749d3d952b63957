/*
 * CLogModel keeps every entry in a deque but tells its views about only the first m_nShown of
 * them. QueueEntry adds entries without telling the views and plans one timer flush. AppendEntry
 * and FlushQueuedEntries then announce every unannounced entry as a single row insertion. rowCount
 * and data see only announced rows, and FormatLogLine makes each row's text on request; the text
 * is never stored. COrvaneListCtrl shows the model and keeps its scroll bar at the end while the
 * user is there.
 */
#include "log_list.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

void CLogModel::AppendEntry(CLogEntry entry)
{
    // Queued rows are announced first so that nRow equals the views' row count. For example, with
    // 3 shown and 2 queued, rows 3-4 are inserted here and the new entry becomes row 5.
    FlushQueuedEntries();
    const int nRow = static_cast<int>(m_deqEntries.size());
    beginInsertRows({}, nRow, nRow);
    m_deqEntries.push_back(std::move(entry));
    m_nShown = m_deqEntries.size();
    endInsertRows();
}

void CLogModel::QueueEntry(CLogEntry entry)
{
    m_deqEntries.push_back(std::move(entry));
    // Only one timer is pending at a time, however many entries are queued before it fires.
    if (!m_bFlushPlanned) {
        m_bFlushPlanned = true;
        QTimer::singleShot(kQueueDelayMs, this, &CLogModel::FlushQueuedEntries);
    }
}

void CLogModel::FlushQueuedEntries()
{
    // The flag is cleared first so that a QueueEntry after this call plans a new flush. A timer
    // that fires after AppendEntry has already flushed finds nothing new and returns.
    m_bFlushPlanned = false;
    if (m_nShown >= m_deqEntries.size())
        return;
    beginInsertRows({}, static_cast<int>(m_nShown), static_cast<int>(m_deqEntries.size()) - 1);
    m_nShown = m_deqEntries.size();
    endInsertRows();
}

std::vector<QString> CLogModel::GetLines() const
{
    std::vector<QString> lines;
    lines.reserve(m_deqEntries.size());
    for (const CLogEntry& entry : m_deqEntries)
        lines.push_back(FormatLogLine(entry));
    return lines;
}

int CLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_nShown);
}

QVariant CLogModel::data(const QModelIndex& index, int nRole) const
{
    // Rows the views do not yet know about give no data.
    if (nRole != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return FormatLogLine(m_deqEntries[static_cast<std::size_t>(index.row())]);
}

COrvaneListCtrl::COrvaneListCtrl(QWidget* pParent) : QTreeView(pParent), m_modelLog(this)
{
    setObjectName(QStringLiteral("LogList"));
    setModel(&m_modelLog);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // the log of a conversion holds a line per message
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->resizeSection(0, kColumnWidth);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The bar's range grows when the view lays out new lines (at most once per
    // paint, not per line): that is when a following view moves to the end.
    QScrollBar* pBar = verticalScrollBar();
    // Following stops once the value leaves the maximum and starts again when the user reaches the
    // end.
    connect(pBar, &QScrollBar::valueChanged, this, [this, pBar](int nValue) { m_bFollow = nValue >= pBar->maximum(); });
    connect(pBar, &QScrollBar::rangeChanged, this, [this, pBar](int, int nMax) {
        if (m_bFollow)
            pBar->setValue(nMax);
    });
}
