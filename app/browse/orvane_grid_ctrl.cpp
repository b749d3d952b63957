/*
 * Builds the message grid: a table view over its own CMessageListModel, whose column header draws
 * captions in its upper part and keeps a strip of filter boxes below them, each box sending its
 * text to the model's SetFilter. Header clicks sort through the model rather than Qt's sorting.
 * Between layouts the grid tracks whether the model only gained rows below the last visible one,
 * so doItemsLayout can then update just the scroll bars; the last visible row is cached and
 * dropped on scrolls, resizes and other changes. A mouse click activates a row at once, while a
 * key move previews it after a delay.
 */
#include "orvane_grid_ctrl.h"


#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Starting widths in pixels, in model column order: S.No., Attachment, To, From, Subject,
// Date/Time, Folder. Subject's width is also its least width in FitSubjectColumn.
constexpr int kColumnWidths[CMessageListModel::kColumnCount] = {72, 40, 150, 150, 200, 200, 180};

}  // namespace

// --- Header with the filter row ---------------------------------------------------------

CGridHeader::CGridHeader(QWidget* pParent) : QHeaderView(Qt::Horizontal, pParent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    // Boxes only for To through Folder; the slots of S.No. and Attachment stay null, which
    // PlaceFilterEdits and ClearFilters check for.
    for (int nColumn = CMessageListModel::kFirstFilterColumn; nColumn < CMessageListModel::kColumnCount; ++nColumn) {
        auto* pEdit = new QLineEdit(this);
        pEdit->setPlaceholderText(QStringLiteral("<Filter>"));
        pEdit->setAlignment(Qt::AlignCenter);
        pEdit->setFrame(false);
        pEdit->setClearButtonEnabled(false);
        pEdit->setObjectName(QStringLiteral("Filter%1").arg(nColumn));
        // Each lambda keeps its own column, so typing in the Subject box emits FilterChanged(4,
        // text).
        connect(pEdit, &QLineEdit::textChanged, this, [this, nColumn](const QString& strText) {
            emit FilterChanged(nColumn, strText);
        });
        m_FilterEdits[static_cast<std::size_t>(nColumn)] = pEdit;
    }
    // Sections resized or moved by the user need their boxes to follow; updateGeometries covers
    // the other changes of the header's geometry.
    connect(this, &QHeaderView::sectionResized, this, &CGridHeader::PlaceFilterEdits);
    connect(this, &QHeaderView::sectionMoved, this, &CGridHeader::PlaceFilterEdits);
}

QLineEdit* CGridHeader::GetFilterEdit(int nColumn) const
{
    if (nColumn < 0 || nColumn >= CMessageListModel::kColumnCount)
        return nullptr;
    return m_FilterEdits[static_cast<std::size_t>(nColumn)];
}

int CGridHeader::FilterRowHeight() const
{
    // Height of the filter strip: one text line plus 8 pixels, added in sizeHint and taken off the
    // caption in paintSection.
    return fontMetrics().height() + 8;
}

QSize CGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + FilterRowHeight());
    return size;
}

void CGridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    PlaceFilterEdits();
}

void CGridHeader::PlaceFilterEdits()
{
    // The strip is the bottom of the header, whatever height the layout gave it.
    const int nTop = height() - FilterRowHeight();
    for (int nColumn = 0; nColumn < CMessageListModel::kColumnCount; ++nColumn) {
        QLineEdit* pEdit = m_FilterEdits[static_cast<std::size_t>(nColumn)];
        if (pEdit == nullptr)
            continue;
        // sectionViewportPosition follows horizontal scrolling and moved sections; the box is
        // inset by one pixel on each side of its section.
        pEdit->setGeometry(sectionViewportPosition(nColumn) + 1, nTop + 1, sectionSize(nColumn) - 2,
                           FilterRowHeight() - 2);
        // The Folder box hides with its column in a folder's listing.
        pEdit->setVisible(!isSectionHidden(nColumn));
    }
}

void CGridHeader::ClearFilters()
{
    // Clearing a box that holds text emits textChanged, so that column's filter in the model is
    // emptied through FilterChanged as well.
    for (QLineEdit* pEdit : m_FilterEdits)
        if (pEdit != nullptr)
            pEdit->clear();
}

void CGridHeader::paintSection(QPainter* pPainter, const QRect& rect, int nSection) const
{
    // The section's caption keeps the upper part; the filter row has the rest.
    QHeaderView::paintSection(pPainter, rect.adjusted(0, 0, 0, -FilterRowHeight()), nSection);
}

// --- Grid ------------------------------------------------------------------------------------

COrvaneGridCtrl::COrvaneGridCtrl(QWidget* pParent) : QTableView(pParent), m_modelMessages(this)
{
    setObjectName(QStringLiteral("MessageGrid"));
    m_pHeader = new CGridHeader(this);
    setHorizontalHeader(m_pHeader);
    setModel(&m_modelMessages);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSortingEnabled(false);  // the header click sorts through the model itself
    setContextMenuPolicy(Qt::NoContextMenu);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideRight);

    QHeaderView* pRows = verticalHeader();
    pRows->setVisible(true);
    pRows->setFixedWidth(kRowHeaderWidth);
    pRows->setSectionResizeMode(QHeaderView::Fixed);
    // Row height: one text line plus 6 pixels.
    pRows->setDefaultSectionSize(fontMetrics().height() + 6);

    // Extra width goes to Subject (FitSubjectColumn), not to the last column.
    m_pHeader->setStretchLastSection(false);
    for (int nColumn = 0; nColumn < CMessageListModel::kColumnCount; ++nColumn)
        m_pHeader->resizeSection(nColumn, kColumnWidths[nColumn]);
    // S.No. and Attachment keep their width.
    m_pHeader->setSectionResizeMode(CMessageListModel::kSerialNo, QHeaderView::Fixed);
    m_pHeader->setSectionResizeMode(CMessageListModel::kAttachment, QHeaderView::Fixed);
    // Column -1: no sort indicator until the first header click, as the model starts with sort
    // column -1.
    m_pHeader->setSortIndicator(-1, Qt::AscendingOrder);
    m_pHeader->setSectionHidden(CMessageListModel::kFolder, true);

    // An insertion alone may leave the viewport as it is; its first row tells whether the new rows
    // are in sight.
    connect(&m_modelMessages, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int nFirst, int) { OnRowsInserted(nFirst); });
    // Any other change of the rows needs the full layout.
    connect(&m_modelMessages, &QAbstractItemModel::modelReset, this, &COrvaneGridCtrl::OnRowsChanged);
    connect(&m_modelMessages, &QAbstractItemModel::layoutChanged, this, &COrvaneGridCtrl::OnRowsChanged);
    connect(&m_modelMessages, &QAbstractItemModel::rowsRemoved, this, &COrvaneGridCtrl::OnRowsChanged);
    connect(&m_modelMessages, &QAbstractItemModel::dataChanged, this, &COrvaneGridCtrl::OnRowsChanged);
    connect(m_pHeader, &QHeaderView::sectionClicked, this, &COrvaneGridCtrl::OnHeaderClicked);
    m_timerKeyPreview.setSingleShot(true);
    m_timerKeyPreview.setInterval(kKeyPreviewDelayMs);
    connect(&m_timerKeyPreview, &QTimer::timeout, this, &COrvaneGridCtrl::OnKeyPreviewTimer);
    connect(m_pHeader, &CGridHeader::FilterChanged, this,
            [this](int nColumn, const QString& strText) { m_modelMessages.SetFilter(nColumn, strText); });
}

int COrvaneGridCtrl::LastShownRow()
{
    // Cached until reset; rowAt gives -1 when no row reaches the viewport's bottom pixel, that is
    // when the viewport is not full.
    if (!m_nLastShownRow)
        m_nLastShownRow = rowAt(viewport()->height() - 1);
    return *m_nLastShownRow;
}

void COrvaneGridCtrl::OnRowsInserted(int nFirst)
{
    // Out of sight when the viewport is full and its last row comes before them.
    const int nLastShown = LastShownRow();
    const bool bOutOfSight = nLastShown >= 0 && nFirst > nLastShown;
    // Stays true only while every change since the last layout was such an insertion. For example,
    // with last shown row 30, rows added at 500 and then 501 keep it true. A row added at 10 makes
    // it false until the next layout, even if later additions are out of sight.
    m_bOnlyAddedOutOfSight = bOutOfSight && (m_bOnlyAddedOutOfSight || !m_bChangedSinceLayout);
    m_bChangedSinceLayout = true;
    // New rows in sight shift which row sits at the bottom, so the cached one is dropped.
    if (!bOutOfSight)
        m_nLastShownRow.reset();
}

void COrvaneGridCtrl::OnRowsChanged()
{
    m_bOnlyAddedOutOfSight = false;
    m_bChangedSinceLayout = true;
    m_nLastShownRow.reset();
}

void COrvaneGridCtrl::scrollContentsBy(int nDx, int nDy)
{
    // After a scroll another row may sit at the bottom of the viewport.
    m_nLastShownRow.reset();
    QTableView::scrollContentsBy(nDx, nDy);
    // Scrolled sideways, the boxes move with their columns: typing filters the
    // column the user sees above the box.
    if (nDx != 0)
        m_pHeader->PlaceFilterEdits();
}

void COrvaneGridCtrl::resizeEvent(QResizeEvent* pEvent)
{
    m_nLastShownRow.reset();
    QTableView::resizeEvent(pEvent);
    // After the base resize, so the viewport already has its new width.
    FitSubjectColumn();
}

void COrvaneGridCtrl::FitSubjectColumn()
{
    int nOthers = 0;
    for (int nColumn = 0; nColumn < CMessageListModel::kColumnCount; ++nColumn)
        if (nColumn != CMessageListModel::kSubject)
            nOthers += m_pHeader->sectionSize(nColumn);
    // With the other columns summing 612 pixels, a 900-pixel viewport gives Subject 288. A
    // 700-pixel one would give 88, so Subject keeps 200 and the columns overflow the viewport.
    const int nWidth = std::max(kColumnWidths[CMessageListModel::kSubject], viewport()->width() - nOthers);
    m_pHeader->resizeSection(CMessageListModel::kSubject, nWidth);
}

void COrvaneGridCtrl::doItemsLayout()
{
    // Skipping needs at least one change and nothing but out-of-sight insertions; a layout asked
    // for with no model change still runs in full.
    const bool bOnlyAddedOutOfSight = m_bChangedSinceLayout && m_bOnlyAddedOutOfSight;
    // Both flags start over for the next round.
    m_bChangedSinceLayout = false;
    m_bOnlyAddedOutOfSight = false;
    if (!bOnlyAddedOutOfSight)
        m_nLastShownRow.reset();
    if (bOnlyAddedOutOfSight) {
        // The rows in view are unchanged, so only the scroll bars take the new row count, and the
        // cached last row stays valid.
        updateGeometries();
        return;
    }
    QTableView::doItemsLayout();
}

void COrvaneGridCtrl::OnHeaderClicked(int nSection)
{
    // A click on the sorted column turns its order round; another column starts ascending.
    Qt::SortOrder eOrder = Qt::AscendingOrder;
    // Clicking Subject once sorts ascending, again descending, a third time ascending; clicking
    // From after that starts ascending.
    if (m_modelMessages.GetSortColumn() == nSection && m_pHeader->sortIndicatorOrder() == Qt::AscendingOrder)
        eOrder = Qt::DescendingOrder;
    m_pHeader->setSortIndicator(nSection, eOrder);
    m_modelMessages.SortByColumn(nSection, eOrder);
}

void COrvaneGridCtrl::RemoveAll()
{
    // The rows go before the boxes are cleared, so the filter updates that clearing sets off run
    // over an empty list.
    m_modelMessages.RemoveAllRows();
    m_pHeader->ClearFilters();
    ShowFolderColumn(false);
}

void COrvaneGridCtrl::ShowFolderColumn(bool bShow)
{
    // Already as wanted: hidden while bShow is false, or shown while it is true.
    if (m_pHeader->isSectionHidden(CMessageListModel::kFolder) != bShow)
        return;
    m_pHeader->setSectionHidden(CMessageListModel::kFolder, !bShow);
    // The Folder column's width changes what Subject can take, and its filter box must show or
    // hide with it.
    FitSubjectColumn();
    m_pHeader->PlaceFilterEdits();
}

bool COrvaneGridCtrl::SelectRowById(std::int64_t nRowId)
{
    // Walks the shown rows only, so a row the filter hides is never found; the cost grows with the
    // shown row count.
    for (int nRow = 0; nRow < m_modelMessages.rowCount(); ++nRow)
        if (m_modelMessages.RowIdAt(nRow) == nRowId) {
            selectRow(nRow);
            return true;
        }
    return false;
}

void COrvaneGridCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    // The base handler runs first, so Qt's own selection and current index follow the click before
    // it is read.
    QTableView::mousePressEvent(pEvent);
    const QModelIndex index = indexAt(pEvent->position().toPoint());
    if (!index.isValid())
        return;
    // The signals carry the id as an int.
    const auto nRowId = static_cast<int>(m_modelMessages.RowIdAt(index.row()));
    selectRow(index.row());
    // The click previews at once; a key's preview still waiting would repeat it.
    m_timerKeyPreview.stop();
    // No menu: the right button only selects.
    if (pEvent->button() == Qt::LeftButton)
        emit rowActivated(nRowId);
}

void COrvaneGridCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(pEvent);
    const QModelIndex after = currentIndex();
    // Only a change of row counts; keys that keep the current row, such as Left and Right across
    // its cells, start no preview.
    if (after.isValid() && after.row() != before.row())
        m_timerKeyPreview.start();  // restarted by each move: only the row the keys rest on previews
}

void COrvaneGridCtrl::OnKeyPreviewTimer()
{
    // The current index may be gone if the list was emptied while the timer ran.
    const QModelIndex current = currentIndex();
    if (current.isValid())
        emit rowCurrent(static_cast<int>(m_modelMessages.RowIdAt(current.row())));
}
