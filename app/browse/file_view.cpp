/*
 * Provides the folder tree pane. CFileView owns a CFolderTree and the CFolderTreeModel over it,
 * and shows them through a CFolderTreeCtrl. The control handles the mouse with its own hit test. A
 * left press on a check box toggles it, while any other left press selects the row and emits
 * folderActivated with the spot it hit. The second press of a double click is dropped, so one
 * click's action never happens twice. The delegate only measures rectangles for that hit test and
 * refuses every edit. The keyboard adds Space for check boxes, Enter to activate a folder, and
 * keypad keys to expand or collapse.
 */
#include "file_view.h"

#include "folder_tree_accessible.h"
#include "folder_tree_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

// --- Delegate ---------------------------------------------------------------------

QRect CFolderTreeDelegate::SubElementRect(QStyle::SubElement eElement, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    // The option is filled from the index's data (check state, icon, text) because the style
    // places each part by what the row shows. With no widget, the application style measures.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* pWidget = option.widget;
    const QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
    return pStyle->subElementRect(eElement, &opt, pWidget);
}

QRect CFolderTreeDelegate::CheckBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return SubElementRect(QStyle::SE_ItemViewItemCheckIndicator, option, index);
}

QRect CFolderTreeDelegate::IconRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return SubElementRect(QStyle::SE_ItemViewItemDecoration, option, index);
}

QRect CFolderTreeDelegate::TextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect text = SubElementRect(QStyle::SE_ItemViewItemText, option, index);
    // Only as wide as the label's own text: right of it is "right of the label".
    const int nWidth = option.fontMetrics.horizontalAdvance(index.data().toString()) + 6;
    // For example, a text area 200 pixels wide with a text advance of 54 shrinks to 60, so a click
    // 70 pixels in counts as OnRight.
    text.setWidth(std::min(text.width(), nWidth));
    return text;
}

// Returning false stops the base delegate from toggling check boxes on its own.
// CFolderTreeCtrl::mousePressEvent toggles them instead.
bool CFolderTreeDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    return false;
}

// --- Tree control -------------------------------------------------------------------

CFolderTreeCtrl::CFolderTreeCtrl(CFolderTreeModel& model, QWidget* pParent) : QTreeView(pParent), m_modelTree(model)
{
    // Views are built here with editing off, single row selection and a 16-pixel icon size. The
    // accessibility support for the tree is installed as well.
    setObjectName(QStringLiteral("FolderTree"));
    setModel(&m_modelTree);
    m_pDelegate = new CFolderTreeDelegate(this);
    setItemDelegate(m_pDelegate);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    // Off because mouseDoubleClickEvent toggles expansion itself, and only for a double click on
    // the label or icon.
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    setIconSize(QSize(16, 16));
    CFolderTreeAccessible::Install();
}

QStyleOptionViewItem CFolderTreeCtrl::ItemOption(const QModelIndex& index) const
{
    // Gets the view's defaults (font, metrics, decoration size) and the row's rectangle in
    // viewport coordinates, the same space that indexAt uses.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

CFolderTreeItem* CFolderTreeCtrl::HitTest(const QPoint& pos, EFolderTreeHit& nHit) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        nHit = EFolderTreeHit::Nowhere;
        return nullptr;
    }
    const QStyleOptionViewItem option = ItemOption(index);
    // The order matters. The check box is tested first, then the area left of the cell, then the
    // icon and the label; anything else in the row is OnRight.
    if (m_pDelegate->CheckBoxRect(option, index).contains(pos))
        nHit = EFolderTreeHit::OnCheckBox;
    else if (pos.x() < option.rect.left()) {
        // Left of the row's cell: the expand arrow, when there is one, else indent.
        const int nArrowLeft = option.rect.left() - indentation();
        // An arrow counts only for an item with children, within one indentation left of the cell.
        // With the cell at 60 and an indentation of 20, x from 40 to 59 is OnButton, and x below
        // 40 is OnIndent.
        const bool bOnArrow = m_modelTree.rowCount(index) > 0 && pos.x() >= nArrowLeft;
        nHit = bOnArrow ? EFolderTreeHit::OnButton : EFolderTreeHit::OnIndent;
    } else if (m_pDelegate->IconRect(option, index).contains(pos))
        nHit = EFolderTreeHit::OnIcon;
    else if (m_pDelegate->TextRect(option, index).contains(pos))
        nHit = EFolderTreeHit::OnLabel;
    else
        nHit = EFolderTreeHit::OnRight;
    // The item is returned for every part of the row, so callers decide by nHit.
    return CFolderTreeModel::ItemOf(index);
}

void CFolderTreeCtrl::SelectItem(CFolderTreeItem* pItem)
{
    // An index that is not valid clears the selection instead of selecting some other row.
    const QModelIndex index = m_modelTree.IndexOf(pItem);
    if (index.isValid())
        setCurrentIndex(index);
    else
        clearSelection();
}

CFolderTreeItem* CFolderTreeCtrl::GetSelectedItem() const
{
    // Single selection, so there is at most one row.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : CFolderTreeModel::ItemOf(rows.front());
}

void CFolderTreeCtrl::ToggleCheck(CFolderTreeItem* pItem)
{
    if (pItem == nullptr)
        return;
    CFolderTree& tree = m_modelTree.GetTree();
    // Flips the item's own check state as the tree reports it.
    tree.SetItemCheck(pItem, !tree.GetItemCheckInfo(pItem).OwnChecked);
}

bool CFolderTreeCtrl::IsSecondPressOfDoubleClick(const QMouseEvent& event, CFolderTreeItem* pItem) const
{
    // A second press needs the same item, a time not earlier than the last press, and a gap within
    // the double-click interval. With a 400 ms interval and a first press at 1000, a press at 1350
    // counts and one at 1450 does not.
    if (!m_bLastPressValid || pItem != m_pLastPressItem || event.timestamp() < m_nLastPressTime)
        return false;
    return event.timestamp() - m_nLastPressTime <= static_cast<quint64>(QApplication::doubleClickInterval());
}

void CFolderTreeCtrl::RememberPress(const QMouseEvent& event, CFolderTreeItem* pItem)
{
    m_pLastPressItem = pItem;
    m_nLastPressTime = event.timestamp();
    m_bLastPressValid = true;
}

void CFolderTreeCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    const QPoint pos = pEvent->position().toPoint();
    EFolderTreeHit nHit = EFolderTreeHit::Nowhere;
    CFolderTreeItem* pItem = HitTest(pos, nHit);
    if (pEvent->button() == Qt::LeftButton) {
        // A double click does what one click does, once: its second press would
        // toggle a check box or an arrow back, or ask for the same listing again.
        if (IsSecondPressOfDoubleClick(*pEvent, pItem)) {
            // Invalidated so a third press starts a new click. The release is swallowed because
            // QTreeView never saw this press.
            m_bLastPressValid = false;
            m_bSwallowRelease = true;
            return;
        }
        RememberPress(*pEvent, pItem);
        if (nHit == EFolderTreeHit::OnCheckBox) {
            ToggleCheck(pItem);
            SelectItem(pItem);
            // The base view never saw this press, so its release is dropped too.
            m_bSwallowRelease = true;
            return;
        }
        // Cleared first so that a press on empty space leaves no row selected. The base press then
        // handles the expand arrow.
        clearSelection();
        // The default processing: the expand arrow toggles its item.
        QTreeView::mousePressEvent(pEvent);
        if (pItem == nullptr)
            return;
        SelectItem(pItem);
        // Emitted for every part of a row, including the arrow, the indent and the space to the
        // right; receivers read nHit.
        emit folderActivated(pItem, nHit);
        return;
    }
    if (pEvent->button() == Qt::RightButton) {
        // An empty tree ignores the right button.
        if (m_modelTree.rowCount() == 0)
            return;
        // No menu: the right button only selects.
        SelectItem(pItem);
        return;
    }
    // Other buttons get the view's default handling.
    QTreeView::mousePressEvent(pEvent);
}

void CFolderTreeCtrl::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Drops exactly the one release that follows a press handled without the base view.
    if (m_bSwallowRelease) {
        m_bSwallowRelease = false;
        return;
    }
    QTreeView::mouseReleaseEvent(pEvent);
}

void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // The first click has listed the folder or toggled its box or arrow; the
    // double click adds only what a double click on a name means in a tree:
    // the folder opens or closes.
    m_bLastPressValid = false;
    // The release that follows a double click is dropped too. The first click has already done its
    // work.
    m_bSwallowRelease = true;
    if (pEvent->button() != Qt::LeftButton)
        return;
    EFolderTreeHit nHit = EFolderTreeHit::Nowhere;
    CFolderTreeItem* pItem = HitTest(pEvent->position().toPoint(), nHit);
    if (pItem == nullptr || (nHit != EFolderTreeHit::OnLabel && nHit != EFolderTreeHit::OnIcon))
        return;
    const QModelIndex index = m_modelTree.IndexOf(pItem);
    // Only the label or icon toggles expansion; a double click anywhere else does nothing more.
    setExpanded(index, !isExpanded(index));
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::NoModifier) {
        // With no row selected, ToggleCheck gets null and does nothing.
        ToggleCheck(GetSelectedItem());
        return;
    }
    // Enter lists the folder, as a click on its name does.
    const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    // The keypad modifier is masked out so the keypad Enter counts as well. Enter with any other
    // modifier goes to the base view.
    if (bEnter && (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (CFolderTreeItem* pItem = GetSelectedItem(); pItem != nullptr)
            emit folderActivated(pItem, EFolderTreeHit::OnLabel);
        return;
    }
    const bool bKeypad = (pEvent->modifiers() & Qt::KeypadModifier) != 0;
    const QModelIndex current = currentIndex();
    // Only the keypad's *, + and - act here; the main keyboard's keys go to the base view.
    if (bKeypad && current.isValid()) {
        switch (pEvent->key()) {
        case Qt::Key_Asterisk: expandRecursively(current); return;
        case Qt::Key_Plus: expand(current); return;
        case Qt::Key_Minus: collapse(current); return;
        default: break;
        }
    }
    // Arrows move the selection (and Left/Right collapse and expand) without a scan.
    QTreeView::keyPressEvent(pEvent);
}

// --- Pane ------------------------------------------------------------------------------

CFileView::CFileView(QWidget* pParent)
    : QFrame(pParent), m_pTree(std::make_unique<CFolderTree>()),
      m_pModel(std::make_unique<CFolderTreeModel>(*m_pTree))
{
    // The object name is the selector the application style sheet uses for this pane.
    setObjectName(QStringLiteral("FolderListPane"));
    setContextMenuPolicy(Qt::NoContextMenu);
    m_pTreeCtrl = new CFolderTreeCtrl(*m_pModel, this);
    auto* pLayout = new QVBoxLayout(this);
    // The tree fills the pane less one pixel on every side, where the frame is drawn.
    pLayout->setContentsMargins(1, 1, 1, 1);
    pLayout->addWidget(m_pTreeCtrl);
    setFocusProxy(m_pTreeCtrl);
    connect(m_pTreeCtrl, &CFolderTreeCtrl::folderActivated, this, &CFileView::folderActivated);
}

CFileView::~CFileView()
{
    // Members are destroyed before the QFrame base deletes its children. Without this line, the
    // view would still exist after m_pModel and m_pTree were gone.
    delete m_pTreeCtrl;  // the view goes before the model it shows
    m_pTreeCtrl = nullptr;
}

void CFileView::ClearTree()
{
    m_pModel->Clear();
}

CFolderTreeItem* CFileView::FillFolderTree(const std::string& strRootPath, std::vector<std::string>* pvFoldersNotRead)
{
    // Refill rebuilds the model from strRootPath and returns its root. pvFoldersNotRead, when
    // given, receives the folders that could not be read.
    CFolderTreeItem* pRoot = m_pModel->Refill(strRootPath, pvFoldersNotRead);
    // Every fill opens the whole tree.
    m_pTreeCtrl->expandAll();
    return pRoot;
}

void CFileView::paintEvent(QPaintEvent* pEvent)
{
    // Draws a one-pixel border in the palette's Dark colour in the margin the layout leaves free.
    // The -1 adjustment keeps the right and bottom edges inside the widget.
    QFrame::paintEvent(pEvent);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
