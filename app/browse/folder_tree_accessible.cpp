/*
 * Gives screen readers and automation a view of the folder tree control as a flat list of its
 * shown rows, one item interface per row. The tree interface builds that list from the view on
 * every query, and ItemInterface creates each row's item on first request, registers it with
 * QAccessible and caches its id in m_mapItems by folder item address, so later queries get the
 * same object. A model reset or the tree interface's destruction deletes all cached items. Items
 * keep no copy of their folder's state: each call asks the control and the model again. Install
 * hooks the factory that creates the tree interface.
 */
#include "folder_tree_accessible.h"

#include "file_view.h"
#include "folder_tree_model.h"

#include <QAccessibleActionInterface>

#include <mutex>
#include <vector>

namespace {

// The shown rows of the tree, top to bottom, as the view shows them.
std::vector<QModelIndex> ShownRows(const CFolderTreeCtrl& tree)
{
    // Stepping with indexBelow from the first top-level row skips the children of collapsed
    // folders, so only shown rows count; an empty model yields an empty list. Each call scans the
    // whole view again.
    std::vector<QModelIndex> rows;
    for (QModelIndex index = tree.model()->index(0, 0); index.isValid(); index = tree.indexBelow(index))
        rows.push_back(index);
    return rows;
}

// Holds the tree interface by reference and the folder item by address only. Every answer is
// derived again through Index, so it follows the row when inserts move it, and once Tree() is null
// the item gives empty or invalid answers.
class CFolderItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CFolderItemAccessible(const CFolderTreeAccessible& tree, CFolderTreeItem* pItem) : m_tree(tree), m_pItem(pItem) {}

    bool isValid() const override { return Index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tree.window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // The QAccessible API needs a non-const pointer, while the item holds its tree interface as
    // const.
    QAccessibleInterface* parent() const override { return const_cast<CFolderTreeAccessible*>(&m_tree); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text eText) const override
    {
        // Only the name is given, the model's DisplayRole text, which is the folder's decoded
        // name.
        return eText == QAccessible::Name ? Index().data().toString() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        CFolderTreeCtrl* pTree = m_tree.Tree();
        if (pTree == nullptr)
            return {};
        // visualRect is in viewport coordinates; accessibility rectangles are in screen
        // coordinates, so the top-left corner is mapped to global.
        const QRect rect = pTree->visualRect(Index());
        return QRect(pTree->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        CFolderTreeCtrl* pTree = m_tree.Tree();
        const QModelIndex index = Index();
        if (pTree == nullptr || !index.isValid()) {
            state.invalid = true;
            return state;
        }
        // The model's three states map onto two flags: a partly checked folder reports checked
        // false and checkStateMixed true.
        const auto eCheck = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
        state.checkable = true;
        state.checked = eCheck == Qt::Checked;
        state.checkStateMixed = eCheck == Qt::PartiallyChecked;
        state.selectable = true;
        state.selected = pTree->GetSelectedItem() == m_pItem;
        state.focusable = true;
        state.focused = pTree->hasFocus() && pTree->currentIndex() == index;
        // Expandable, and expanded or collapsed, are set only for folders that have child rows.
        if (pTree->model()->rowCount(index) > 0) {
            state.expandable = true;
            state.expanded = pTree->isExpanded(index);
            state.collapsed = !state.expanded;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType eType) override
    {
        // Only the action interface is offered; it is what lets assistive tools call doAction.
        return eType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& strAction) override
    {
        // Any other action name, a missing control or an invalid item does nothing.
        if (CFolderTreeCtrl* pTree = m_tree.Tree(); pTree != nullptr && strAction == toggleAction() && isValid())
            pTree->ToggleCheck(m_pItem);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    [[nodiscard]] QModelIndex Index() const
    {
        CFolderTreeCtrl* pTree = m_tree.Tree();
        if (pTree == nullptr)
            return {};
        // The model builds the index from the item address, counting its row among its siblings.
        return static_cast<const CFolderTreeModel*>(pTree->model())->IndexOf(m_pItem);
    }

    const CFolderTreeAccessible& m_tree;
    CFolderTreeItem* m_pItem;
};

// Claims only the folder tree control's class name; for any other class it returns nullptr and
// creates nothing.
QAccessibleInterface* MakeFolderTreeAccessible(const QString& strClassName, QObject* pObject)
{
    if (strClassName != QLatin1String("CFolderTreeCtrl"))
        return nullptr;
    return new CFolderTreeAccessible(static_cast<CFolderTreeCtrl*>(pObject));
}

}  // namespace

CFolderTreeAccessible::CFolderTreeAccessible(CFolderTreeCtrl* pTree) : QAccessibleWidget(pTree, QAccessible::Tree)
{
    // A refill or a clear of the tree ends its items.
    QObject::connect(pTree->model(), &QAbstractItemModel::modelReset, pTree, [this] { ForgetItems(); });
}

CFolderTreeAccessible::~CFolderTreeAccessible()
{
    // Deletes every registered item, since each holds a reference to this interface.
    ForgetItems();
}

void CFolderTreeAccessible::Install()
{
    static std::once_flag s_installed;
    // installFactory on its own would add the factory again on every call.
    std::call_once(s_installed, [] { QAccessible::installFactory(MakeFolderTreeAccessible); });
}

CFolderTreeCtrl* CFolderTreeAccessible::Tree() const
{
    return static_cast<CFolderTreeCtrl*>(widget());
}

void CFolderTreeAccessible::ForgetItems() const
{
    // deleteAccessibleInterface unregisters each item and deletes it; the map is then emptied, so
    // the next query creates fresh items.
    for (const auto& [pItem, nId] : m_mapItems)
        QAccessible::deleteAccessibleInterface(nId);
    m_mapItems.clear();
}

QAccessibleInterface* CFolderTreeAccessible::ItemInterface(CFolderTreeItem* pItem) const
{
    // A null item, such as no selection or a point off the rows, gives no interface.
    if (pItem == nullptr)
        return nullptr;
    const auto it = m_mapItems.find(pItem);
    if (it != m_mapItems.end())
        return QAccessible::accessibleInterface(it->second);
    auto* pInterface = new CFolderItemAccessible(*this, pItem);
    // The registration id is kept, not the pointer, and the interface is looked up again by id on
    // later calls.
    m_mapItems[pItem] = QAccessible::registerAccessibleInterface(pInterface);
    return pInterface;
}

int CFolderTreeAccessible::childCount() const
{
    return static_cast<int>(ShownRows(*Tree()).size());
}

QAccessibleInterface* CFolderTreeAccessible::child(int nIndex) const
{
    const std::vector<QModelIndex> rows = ShownRows(*Tree());
    if (nIndex < 0 || nIndex >= static_cast<int>(rows.size()))
        return nullptr;
    // Child n is the n-th shown row from the top.
    return ItemInterface(CFolderTreeModel::ItemOf(rows[static_cast<std::size_t>(nIndex)]));
}

int CFolderTreeAccessible::indexOfChild(const QAccessibleInterface* pChild) const
{
    const std::vector<QModelIndex> rows = ShownRows(*Tree());
    // Creates and registers an item for every row it passes before the match.
    for (std::size_t n = 0; n < rows.size(); ++n)
        if (ItemInterface(CFolderTreeModel::ItemOf(rows[n])) == pChild)
            return static_cast<int>(n);
    return -1;
}

QAccessibleInterface* CFolderTreeAccessible::childAt(int nX, int nY) const
{
    const QPoint pos = Tree()->viewport()->mapFromGlobal(QPoint(nX, nY));
    // A point on no row gives an invalid index, hence a null item and no interface.
    return ItemInterface(CFolderTreeModel::ItemOf(Tree()->indexAt(pos)));
}

QAccessibleInterface* CFolderTreeAccessible::focusChild() const
{
    // Reports the selected folder's item while the control has focus, nothing otherwise.
    return Tree()->hasFocus() ? ItemInterface(Tree()->GetSelectedItem()) : nullptr;
}
