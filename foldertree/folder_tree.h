// The folder tree of a source folder: one item per folder, with propagating
// check boxes. Plain C++; a widget shows it by listening to its changes.
//
// Items
//   The root item's text is the source folder path exactly as given; every other
//   item's text is its folder's own name (native bytes, not necessarily UTF-8).
//   Item data is 1 when the folder directly holds message files (see
//   folder_listing.h), else 0. A mailbox file (mailbox_file.h) gets an item like
//   a folder, named after the file, with data 1 and no items below it; its path is
//   the file's, which the message scan reads as a folder of its messages. Every item is a child of its parent folder's item,
//   so GetItemFolderPath gives each item's real folder path. A folder gets an
//   item when it, or any folder below it, holds message files; the root item
//   always exists, and so does an item for every folder that could not be listed
//   (unreadable, gone, a path too long for the system): it may hold messages, so
//   it stays in view and a conversion that visits it says it could not read it.
//   Children of a folder are listed in descending name order
//   (each new child goes first while the listing runs in ascending byte order).
//
// Handles
//   An item handle is a CFolderTreeItem* owned by the tree. It stays valid, and
//   keeps meaning the same item, until ClearTree or the tree's destruction;
//   nullptr means "no item". Handles of one tree must not be given to another.
//   CFolderTreeItem is opaque: every read goes through the tree, under its lock.
//
// Check boxes
//   Each item keeps its own flag, the number of items below it and how many of
//   those have their own flag set. An item with items below it is checked when
//   all of them are, unchecked when none is, partly checked otherwise.
//
// Threads
//   Items are added and removed (FillFolderTree, AddSubfolderItems, ClearTree)
//   on one thread, the window's, while no worker walks the tree. Check states
//   may change there while a worker reads them: every public operation takes one
//   mutex, so a reader sees a SetItemCheck either not at all or whole. Listeners
//   are called on the thread that made the change, after the lock is released,
//   so a listener may call back into the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foldertree/folder_listing.h"

struct CFolderTreeItem;

enum class ECheckState { Unchecked, Checked, PartlyChecked };

// Files a folder holds that are not taken as messages: because of their names
// (EMessageFileRule::EmlName) or because they do not read as messages (AnyMessage).
struct CSkippedFiles {
    std::string FolderPath;
    int64_t Count = 0;
};

// The check bookkeeping of one item.
struct CFolderTreeCheckInfo {
    bool OwnChecked = false;
    std::size_t ItemsBelow = 0;
    std::size_t CheckedBelow = 0;
};

// Observer of a CFolderTree; every call has an empty default. The listener is
// not owned by the tree and must be removed before it is destroyed.
class CFolderTreeListener {
public:
    virtual ~CFolderTreeListener() = default;

    // All items are gone; their handles are no longer valid.
    virtual void OnTreeCleared() {}

    // pItem was added, unchecked. Its place: under GetParentItem (nullptr: at the
    // top level), right after GetPrevSiblingItem (nullptr: first). A parent that
    // receives a child is shown expanded, so a filled tree is fully expanded.
    // Ancestors whose shown state the new item changed are reported next.
    virtual void OnItemInserted(CFolderTreeItem* pItem) { (void)pItem; }

    // The shown state (GetItemCheckState) of pItem changed. One SetItemCheck
    // reports the item, then the items below it in pre-order, then its
    // ancestors from the nearest up; items whose shown state stayed are left out.
    virtual void OnItemCheckChanged(CFolderTreeItem* pItem) { (void)pItem; }

    // A folder met by FillFolderTree or AddSubfolderItems could not be listed; it
    // has an item all the same. Reported after the items are added, in listing order.
    virtual void OnFolderNotRead(const std::string& strFolderPath) { (void)strFolderPath; }
};

class CFolderTree {
public:
    CFolderTree();
    ~CFolderTree();
    CFolderTree(const CFolderTree&) = delete;
    CFolderTree& operator=(const CFolderTree&) = delete;

    void AddListener(CFolderTreeListener* pListener);
    void RemoveListener(CFolderTreeListener* pListener);

    // Removes every item (and with them every check state).
    void ClearTree();

    // Which files the next fills take as messages (EmlName until set). The conversion
    // of the tree's folders lists their messages by the same rule.
    void SetMessageFileRule(EMessageFileRule rule);
    [[nodiscard]] EMessageFileRule GetMessageFileRule() const;

    // Adds the root item for strRootPath after the existing top-level items,
    // then the items of the folders below it. A folder that cannot be listed
    // gets an item without items below it and is reported to the listeners
    // (OnFolderNotRead); a folder reached a second time (a symbolic link
    // back into the tree, two links to one folder) is not entered again.
    // Returns the root item.
    CFolderTreeItem* FillFolderTree(const std::string& strRootPath);

    // Adds, under pParent, the items of the folders below strFolderPath, which
    // must be pParent's folder. Nothing is added when pParent is nullptr.
    void AddSubfolderItems(const std::string& strFolderPath, CFolderTreeItem* pParent);

    [[nodiscard]] std::size_t GetItemCount() const;
    [[nodiscard]] CFolderTreeItem* GetRootItem() const;  // first top-level item
    [[nodiscard]] CFolderTreeItem* GetParentItem(const CFolderTreeItem* pItem) const;
    [[nodiscard]] CFolderTreeItem* GetChildItem(const CFolderTreeItem* pItem) const;  // first child
    [[nodiscard]] CFolderTreeItem* GetNextSiblingItem(const CFolderTreeItem* pItem) const;
    [[nodiscard]] CFolderTreeItem* GetPrevSiblingItem(const CFolderTreeItem* pItem) const;
    [[nodiscard]] bool ItemHasChildren(const CFolderTreeItem* pItem) const;

    // The item after pItem in pre-order: its first child, else its next sibling,
    // else the next sibling of its nearest ancestor that has one; else nullptr.
    [[nodiscard]] CFolderTreeItem* GetNextItem(const CFolderTreeItem* pItem) const;

    // Text and data of an item; empty text and 0 for nullptr.
    [[nodiscard]] std::string GetItemText(const CFolderTreeItem* pItem) const;
    [[nodiscard]] int GetItemData(const CFolderTreeItem* pItem) const;

    // Sets pItem's own flag. When the flag changed, every item below it gets
    // the same flag; then every ancestor is brought up to date (its own flag
    // becomes true exactly when all items below it are checked). Setting a
    // flag an item already has leaves the items below it as they are.
    void SetItemCheck(CFolderTreeItem* pItem, bool bChecked);

    // False for nullptr; an item without items below it: its own flag; else
    // true exactly when every item below it is checked.
    [[nodiscard]] bool IsItemChecked(const CFolderTreeItem* pItem) const;
    [[nodiscard]] ECheckState GetItemCheckState(const CFolderTreeItem* pItem) const;
    [[nodiscard]] CFolderTreeCheckInfo GetItemCheckInfo(const CFolderTreeItem* pItem) const;

    // The first checked item after pItem in pre-order (pItem excluded), or nullptr.
    [[nodiscard]] CFolderTreeItem* NextCheckedItem(const CFolderTreeItem* pItem) const;
    // The number of checked items of the whole tree.
    [[nodiscard]] std::size_t CountCheckedItems() const;

    // The item's folder: the top-level item's text without trailing "/" (but
    // "/" stays "/"), then the texts below it, joined by "/". Empty for nullptr.
    [[nodiscard]] std::string GetItemFolderPath(const CFolderTreeItem* pItem) const;

    // The files left out by their names, as the fill found them: those of the item's
    // own folder, then those of the folders below it that got no item of their own
    // (they hold no message file, nor does any folder below them), in listing order.
    // Only folders with such files are named; empty for nullptr.
    [[nodiscard]] std::vector<CSkippedFiles> GetItemSkippedFiles(const CFolderTreeItem* pItem) const;

    // The texts and items from the top-level item down to pItem (nullptr: the
    // first top-level item). False, with both lists empty, when there is no item.
    [[nodiscard]] bool GetItemTextChain(CFolderTreeItem* pItem, std::vector<std::string>& vecTexts,
                                        std::vector<CFolderTreeItem*>& vecItems) const;

private:
    struct CScannedFolder;
    struct CVisitedFolders;

    // The listing is done before any item is added, so that a folder is known
    // to lead to message files before it gets an item.
    static void ScanFolder(const std::string& strFolderPath, CVisitedFolders& visited, CScannedFolder& folder);
    void NotifyFoldersNotRead(const std::vector<std::string>& vecPaths);
    void AddScannedItems(const std::vector<CScannedFolder>& vecFolders, CFolderTreeItem* pParent);

    // Callers hold m_mtxTree.
    CFolderTreeItem* InsertItemLocked(std::string strText, int nData, CFolderTreeItem* pParent, bool bFirst,
                                      std::vector<CSkippedFiles> vecSkipped = {});
    CFolderTreeItem* NextItemLocked(const CFolderTreeItem* pItem) const;

    mutable std::mutex m_mtxTree;
    std::vector<std::unique_ptr<CFolderTreeItem>> m_vecItems;  // owns every item, in insertion order
    CFolderTreeItem* m_pFirstTop = nullptr;
    CFolderTreeItem* m_pLastTop = nullptr;
    std::vector<CFolderTreeListener*> m_vecListeners;
    EMessageFileRule m_ruleMessageFiles = EMessageFileRule::EmlName;
};
