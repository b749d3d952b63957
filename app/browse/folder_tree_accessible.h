#pragma once
// What screen readers and automation see of the folder tree: the tree, and one item
// per shown folder with its name, its check state and the "Toggle" action, which
// toggles the folder's check box as the space key does. (The item views' own
// accessible items offer "Toggle" too, but it selects the row instead.)

#include <QAccessibleWidget>
#include <QPointer>

#include <map>

class CFolderTreeCtrl;
struct CFolderTreeItem;

class CFolderTreeAccessible : public QAccessibleWidget {
public:
    explicit CFolderTreeAccessible(CFolderTreeCtrl* pTree);
    ~CFolderTreeAccessible() override;

    // Makes the folder trees' accessible interfaces this class; call once the
    // application exists (more calls change nothing).
    static void Install();

    int childCount() const override;
    QAccessibleInterface* child(int nIndex) const override;
    int indexOfChild(const QAccessibleInterface* pChild) const override;
    QAccessibleInterface* childAt(int nX, int nY) const override;
    QAccessibleInterface* focusChild() const override;

    // The folders' items, kept while their folders are shown.
    [[nodiscard]] QAccessibleInterface* ItemInterface(CFolderTreeItem* pItem) const;
    [[nodiscard]] CFolderTreeCtrl* Tree() const;

private:
    void ForgetItems() const;

    mutable std::map<CFolderTreeItem*, QAccessible::Id> m_mapItems;
};
