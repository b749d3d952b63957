/*
 * Reads from a QTableView what its HTML report holds. It walks the horizontal header in visual
 * order and keeps the columns that are not hidden. Each column's title comes from DisplayRole, or
 * from AccessibleTextRole when that is empty. Rows come in the model's own row order, leaving out
 * those the view hides.
 */
#include "html_report_grid.h"

#include <QHeaderView>
#include <QTableView>

#include <vector>

CHtmlReportTable ReadHtmlReportTable(const QTableView& grid)
{
    CHtmlReportTable table;
    const QAbstractItemModel* pModel = grid.model();
    if (pModel == nullptr)
        return table;
    const QHeaderView* pHeader = grid.horizontalHeader();
    std::vector<int> columns;  // logical indexes, left to right
    for (int nVisual = 0; nVisual < pHeader->count(); ++nVisual) {
        // Moving a column changes only its visual position, so mapping to the logical index keeps
        // the display order.
        const int nLogical = pHeader->logicalIndex(nVisual);
        if (nLogical < 0 || pHeader->isSectionHidden(nLogical))
            continue;
        columns.push_back(nLogical);
        QString strTitle = pModel->headerData(nLogical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (strTitle.isEmpty())
            strTitle = pModel->headerData(nLogical, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        table.ColumnTitles.push_back(strTitle);
    }
    const int nRows = pModel->rowCount();
    table.Rows.reserve(static_cast<std::size_t>(nRows));
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (grid.isRowHidden(nRow))
            continue;
        std::vector<QString>& cells = table.Rows.emplace_back();
        cells.reserve(columns.size());
        // Cells follow the columns vector, so cell n of a row sits under title n.
        for (const int nColumn : columns)
            cells.push_back(pModel->data(pModel->index(nRow, nColumn), Qt::DisplayRole).toString());
    }
    return table;
}
