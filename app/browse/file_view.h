#pragma once
// The "Folder List" pane: the folders of the source folder that hold messages, as
// a tree with check boxes (CFolderTreeCtrl over a CFolderTreeModel), framed by one
// pixel. A left click on a row outside its check box, or Enter on the selected
// row, activates that folder (folderActivated); check boxes never do.

#include "foldertree/folder_tree.h"

#include <QFrame>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>
#include <memory>

class CFolderTreeModel;

// Items are the tree's own records, handed on by address only.
Q_DECLARE_OPAQUE_POINTER(CFolderTreeItem*)
Q_DECLARE_METATYPE(CFolderTreeItem*)

// Where a click hit a row.
enum class EFolderTreeHit : unsigned {
    Nowhere = 0x0001,
    OnIcon = 0x0002,
    OnLabel = 0x0004,
    OnIndent = 0x0008,
    OnButton = 0x0010,
    OnRight = 0x0020,
    OnCheckBox = 0x0040,
};

// Draws the rows; it never toggles a check box itself (the tree control does,
// through the model) and tells where a row's check box and icon are.
class CFolderTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    [[nodiscard]] QRect CheckBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    [[nodiscard]] QRect IconRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    [[nodiscard]] QRect TextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    [[nodiscard]] QRect SubElementRect(QStyle::SubElement eElement, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const;

protected:
    bool editorEvent(QEvent* pEvent, QAbstractItemModel* pModel, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class CFolderTreeCtrl : public QTreeView {
    Q_OBJECT
public:
    explicit CFolderTreeCtrl(CFolderTreeModel& model, QWidget* pParent = nullptr);

    // The drawing options of a row, as the delegate gets them.
    [[nodiscard]] QStyleOptionViewItem ItemOption(const QModelIndex& index) const;
    // Where pos (viewport coordinates) falls: the item and the hit flags.
    [[nodiscard]] CFolderTreeItem* HitTest(const QPoint& pos, EFolderTreeHit& nHit) const;
    // Makes pItem the selected and highlighted item (nullptr: none).
    void SelectItem(CFolderTreeItem* pItem);
    [[nodiscard]] CFolderTreeItem* GetSelectedItem() const;
    void ToggleCheck(CFolderTreeItem* pItem);

signals:
    // The user asked for pItem's messages (never null): a click on its row outside
    // the check box (eHit tells where), or Enter (eHit OnLabel). Emitted once the
    // item is selected; whoever lists it may put the selection elsewhere.
    void folderActivated(CFolderTreeItem* pItem, EFolderTreeHit eHit);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    // True when the press is the second press of a double click: the same button
    // on the same item within the double-click time of the last press.
    [[nodiscard]] bool IsSecondPressOfDoubleClick(const QMouseEvent& event, CFolderTreeItem* pItem) const;
    void RememberPress(const QMouseEvent& event, CFolderTreeItem* pItem);

    CFolderTreeModel& m_modelTree;
    CFolderTreeDelegate* m_pDelegate = nullptr;
    bool m_bSwallowRelease = false;
    // The last left press, to tell a double click's second press from a new click.
    CFolderTreeItem* m_pLastPressItem = nullptr;
    quint64 m_nLastPressTime = 0;
    bool m_bLastPressValid = false;
};

// The pane: the tree control and the tree it shows, which it owns.
class CFileView : public QFrame {
    Q_OBJECT
public:
    explicit CFileView(QWidget* pParent = nullptr);
    ~CFileView() override;

    [[nodiscard]] CFolderTree& GetFolderTree() { return *m_pTree; }
    [[nodiscard]] CFolderTreeModel& GetModel() { return *m_pModel; }
    [[nodiscard]] CFolderTreeCtrl* GetTreeCtrl() const { return m_pTreeCtrl; }

    // Clears the tree; then fills it from the source folder (native bytes) and
    // shows it fully expanded. Returns the root item; the folders that could not be
    // listed go to *pvFoldersNotRead, when given.
    void ClearTree();
    CFolderTreeItem* FillFolderTree(const std::string& strRootPath,
                                    std::vector<std::string>* pvFoldersNotRead = nullptr);

signals:
    // The tree control's folderActivated, passed on.
    void folderActivated(CFolderTreeItem* pItem, EFolderTreeHit eHit);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::unique_ptr<CFolderTree> m_pTree;
    std::unique_ptr<CFolderTreeModel> m_pModel;
    CFolderTreeCtrl* m_pTreeCtrl = nullptr;
};
