/*
 * Shows a CFolderTree to Qt views as a one-column tree model without copying it: each index
 * carries the tree's item pointer, rows come from walking sibling links, and data reads names,
 * check states and item data straight from the tree. As the tree's listener, the model turns its
 * notices into Qt signals. Refill and Clear wrap the whole rebuild in one model reset and set
 * m_bResetting, which silences those notices and makes index and rowCount report nothing in
 * between. During Refill, the tree's unread-folder reports go to the caller's vector.
 */
#include "folder_tree_model.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

CFolderTreeModel::CFolderTreeModel(CFolderTree& tree, QObject* pParent)
    : QAbstractItemModel(pParent), m_treeFolders(tree)
{
    // Uses the theme's folder icon, falling back to the style's standard folder icon when the
    // theme has none.
    m_iconFolder = QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    // Registered for the model's whole life and removed in the destructor, so the tree never calls
    // a destroyed model.
    m_treeFolders.AddListener(this);
}

CFolderTreeModel::~CFolderTreeModel()
{
    m_treeFolders.RemoveListener(this);
}

CFolderTreeItem* CFolderTreeModel::Refill(const std::string& strRootPath, std::vector<std::string>* pvFoldersNotRead)
{
    // The reset begins before the tree changes so views let go of indexes before the items behind
    // them vanish; the flag then keeps the fill's clear and insert notices from emitting row
    // signals inside the reset.
    beginResetModel();
    m_bResetting = true;
    m_pvFoldersNotRead = pvFoldersNotRead;
    m_treeFolders.ClearTree();
    CFolderTreeItem* pRoot = m_treeFolders.FillFolderTree(strRootPath);
    // The vector is held only while FillFolderTree runs; OnFolderNotRead appends only then.
    m_pvFoldersNotRead = nullptr;
    m_bResetting = false;
    endResetModel();
    return pRoot;
}

void CFolderTreeModel::OnFolderNotRead(const std::string& strFolderPath)
{
    if (m_pvFoldersNotRead)
        m_pvFoldersNotRead->push_back(strFolderPath);
}

void CFolderTreeModel::Clear()
{
    beginResetModel();
    m_bResetting = true;
    m_treeFolders.ClearTree();
    m_bResetting = false;
    endResetModel();
}

CFolderTreeItem* CFolderTreeModel::ItemOf(const QModelIndex& index)
{
    // The internal pointer is the tree item the model handed to createIndex.
    return index.isValid() ? static_cast<CFolderTreeItem*>(index.internalPointer()) : nullptr;
}

QString CFolderTreeModel::DisplayName(const std::string& strNative)
{
    return QFile::decodeName(QByteArray::fromStdString(strNative));
}

int CFolderTreeModel::RowOf(const CFolderTreeItem* pItem) const
{
    // The row is the count of earlier siblings: a folder with two earlier siblings is row 2. The
    // cost grows with the row.
    int nRow = 0;
    for (const CFolderTreeItem* p = m_treeFolders.GetPrevSiblingItem(pItem); p != nullptr; p = m_treeFolders.GetPrevSiblingItem(p))
        ++nRow;
    return nRow;
}

QModelIndex CFolderTreeModel::IndexOf(CFolderTreeItem* pItem) const
{
    return pItem == nullptr ? QModelIndex() : createIndex(RowOf(pItem), 0, pItem);
}

QModelIndex CFolderTreeModel::index(int nRow, int nColumn, const QModelIndex& parent) const
{
    // While a reset runs, no index is handed out.
    if (nRow < 0 || nColumn != 0 || m_bResetting)
        return {};
    // Top-level rows start at the root item and follow its sibling links; e.g. row 2 takes two
    // next-sibling steps, and running out of siblings gives an invalid index.
    CFolderTreeItem* pItem = parent.isValid() ? m_treeFolders.GetChildItem(ItemOf(parent)) : m_treeFolders.GetRootItem();
    for (int i = 0; i < nRow && pItem != nullptr; ++i)
        pItem = m_treeFolders.GetNextSiblingItem(pItem);
    return pItem == nullptr ? QModelIndex() : createIndex(nRow, 0, pItem);
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const
{
    // IndexOf turns a null parent into the invalid index.
    return IndexOf(m_treeFolders.GetParentItem(ItemOf(child)));
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // While a reset runs, every folder reports no rows, so views reading then see an empty tree.
    if (m_bResetting || parent.column() > 0)
        return 0;
    int nCount = 0;
    for (CFolderTreeItem* p = parent.isValid() ? m_treeFolders.GetChildItem(ItemOf(parent)) : m_treeFolders.GetRootItem();
         p != nullptr; p = m_treeFolders.GetNextSiblingItem(p))
        ++nCount;
    return nCount;
}

int CFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int nRole) const
{
    const CFolderTreeItem* pItem = ItemOf(index);
    if (pItem == nullptr)
        return {};
    switch (nRole) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return DisplayName(m_treeFolders.GetItemText(pItem));
    case Qt::DecorationRole:
        return m_iconFolder;
    case Qt::CheckStateRole:
        // An unlisted value gives an empty variant.
        switch (m_treeFolders.GetItemCheckState(pItem)) {
        case ECheckState::Checked: return Qt::Checked;
        case ECheckState::PartlyChecked: return Qt::PartiallyChecked;
        case ECheckState::Unchecked: return Qt::Unchecked;
        }
        return {};
    case Qt::UserRole:
        return m_treeFolders.GetItemData(pItem);
    default:
        return {};
    }
}

bool CFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int nRole)
{
    CFolderTreeItem* pItem = ItemOf(index);
    if (pItem == nullptr || nRole != Qt::CheckStateRole)
        return false;
    // Any value other than Checked, PartiallyChecked included, clears the flag; true is returned
    // even when nothing changed.
    m_treeFolders.SetItemCheck(pItem, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Never Qt's automatic tri-state: the tree alone decides the shown state.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void CFolderTreeModel::OnTreeCleared()
{
    // A clear the model did not start itself becomes an empty reset, so views drop indexes to
    // items that are gone.
    if (m_bResetting)
        return;
    beginResetModel();
    endResetModel();
}

void CFolderTreeModel::OnItemInserted(CFolderTreeItem* pItem)
{
    if (m_bResetting)
        return;
    // The tree has already placed the item; the views only learn of it now.
    const int nRow = RowOf(pItem);
    // The row and parent come from the tree's links: an item placed as a folder's third child is
    // announced as row 2 under that folder.
    beginInsertRows(IndexOf(m_treeFolders.GetParentItem(pItem)), nRow, nRow);
    endInsertRows();
}

void CFolderTreeModel::OnItemCheckChanged(CFolderTreeItem* pItem)
{
    if (m_bResetting)
        return;
    const QModelIndex index = IndexOf(pItem);
    // Only the check state of this one cell is reported as changed.
    emit dataChanged(index, index, {Qt::CheckStateRole});
}
