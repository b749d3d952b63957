#include "log_list.h"

#include <QHeaderView>

void CLogModel::AppendEntry(CLogEntry entry)
{
    const int nRow = static_cast<int>(m_vecEntries.size());
    beginInsertRows({}, nRow, nRow);
    m_vecEntries.push_back(std::move(entry));
    endInsertRows();
}

std::vector<QString> CLogModel::GetLines() const
{
    std::vector<QString> lines;
    lines.reserve(m_vecEntries.size());
    for (const CLogEntry& entry : m_vecEntries)
        lines.push_back(FormatLogLine(entry));
    return lines;
}

int CLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_vecEntries.size());
}

QVariant CLogModel::data(const QModelIndex& index, int nRole) const
{
    if (nRole != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return FormatLogLine(m_vecEntries[static_cast<std::size_t>(index.row())]);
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
}
