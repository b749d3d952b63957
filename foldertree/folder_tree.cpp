/*
 * Keeps the folder tree: items linked by parent, first-child and sibling pointers, owned by
 * m_vecItems, with tri-state check boxes kept by per-item counts. A fill has two phases.
 * ScanFolder first reads the disk recursively into CScannedFolder values without holding the lock,
 * then AddScannedItems inserts the items one at a time under m_mtxTree. Each change copies the
 * listener list and notes the shown states under the lock, then notifies the listeners after
 * releasing it. Readers take the lock for a single access, and item pointers stay valid until
 * ClearTree empties m_vecItems.
 */
#include "folder_tree.h"

#include "folder_listing.h"
#include "folder_listing_p.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

struct CFolderTreeItem {
    std::string Text;
    // 1 when the folder directly holds a message file or is a mailbox file, else 0, as ScanFolder
    // sets it.
    int Data = 0;
    CFolderTreeItem* Parent = nullptr;
    CFolderTreeItem* FirstChild = nullptr;
    CFolderTreeItem* PrevSibling = nullptr;
    CFolderTreeItem* NextSibling = nullptr;
    // For an item with children, UpdateAncestors keeps this equal to whether its shown state is
    // Checked.
    bool Checked = false;
    // ItemsBelow counts all descendants, not just children. CheckedBelow counts the descendants
    // whose Checked flag is set.
    std::size_t ItemsBelow = 0;
    std::size_t CheckedBelow = 0;
    std::vector<CSkippedFiles> Skipped;
};

// The result of reading the disk, built before any tree item exists so that no lock is held during
// file-system access.
struct CFolderTree::CScannedFolder {
    std::string Name;
    int Data = 0;
    std::vector<CSkippedFiles> Skipped;  // its own, then those of dropped folders below it
    bool NotRead = false;  // the folder could not be listed
    std::vector<CScannedFolder> Children;  // in listing order
};

struct CFolderTree::CVisitedFolders {
    EMessageFileRule Rule = EMessageFileRule::EmlName;
    // Identities already scanned, so a folder reached twice through a link loop or a bind mount is
    // scanned only once.
    std::set<CFolderIdentity> Entered;
    std::vector<std::string> NotReadPaths;  // paths of the folders that could not be listed
};

namespace {

// A leaf shows its own flag; an item with children shows only what its counts say. Example: 3
// below with 1 checked gives PartlyChecked.
ECheckState ShownCheckState(const CFolderTreeItem& item) {
    if (item.ItemsBelow == 0)
        return item.Checked ? ECheckState::Checked : ECheckState::Unchecked;
    if (item.CheckedBelow == item.ItemsBelow)
        return ECheckState::Checked;
    return item.CheckedBelow == 0 ? ECheckState::Unchecked : ECheckState::PartlyChecked;
}

bool IsCheckedItem(const CFolderTreeItem& item) {
    return ShownCheckState(item) == ECheckState::Checked;
}

// What an item adds to its parent's count of checked items below it.
std::int64_t CheckedShare(const CFolderTreeItem& item) {
    return static_cast<std::int64_t>(item.Checked) + static_cast<std::int64_t>(item.CheckedBelow);
}

// Applies a signed change to an unsigned count by way of int64.
std::size_t Shifted(std::size_t nCount, std::int64_t nDelta) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(nCount) + nDelta);
}

// Pre-order successor of pItem that stays inside the subtree of pTop (pTop
// itself excluded); nullptr when the subtree is done.
CFolderTreeItem* NextInSubtree(const CFolderTreeItem* pItem, const CFolderTreeItem* pTop) {
    // Descends to the first child if there is one, else moves to the next sibling of the item or
    // of its nearest ancestor below pTop. With pTop nullptr the walk continues through later
    // top-level items.
    if (pItem->FirstChild)
        return pItem->FirstChild;
    for (; pItem && pItem != pTop; pItem = pItem->Parent) {
        if (pItem->NextSibling)
            return pItem->NextSibling;
    }
    return nullptr;
}

// An item's share in its parent's counts changed by nCheckedDelta checked items
// and nItemsDelta items: carry that up, as each ancestor's own flag follows its
// counts and may itself flip.
void UpdateAncestors(CFolderTreeItem* pItem, std::int64_t nCheckedDelta, std::int64_t nItemsDelta) {
    // Example: a parent with 2 items below, 1 of them checked, whose other child gets checked
    // receives +1. Its CheckedBelow becomes 2, equal to ItemsBelow, so its Checked flips to true.
    // The grandparent then receives +2, one for the child and one for the parent.
    for (CFolderTreeItem* pAncestor = pItem->Parent; pAncestor; pAncestor = pAncestor->Parent) {
        const bool bWasChecked = pAncestor->Checked;
        pAncestor->ItemsBelow = Shifted(pAncestor->ItemsBelow, nItemsDelta);
        pAncestor->CheckedBelow = Shifted(pAncestor->CheckedBelow, nCheckedDelta);
        pAncestor->Checked = IsCheckedItem(*pAncestor);
        nCheckedDelta += static_cast<std::int64_t>(pAncestor->Checked) - static_cast<std::int64_t>(bWasChecked);
    }
}

// Shown states taken before a change, to report afterwards only the items whose
// shown state the change altered.
using CStateSnapshot = std::vector<std::pair<CFolderTreeItem*, ECheckState>>;

void SnapshotWithAncestors(CFolderTreeItem* pItem, CStateSnapshot& vecStates) {
    for (; pItem; pItem = pItem->Parent)
        vecStates.emplace_back(pItem, ShownCheckState(*pItem));
}

void KeepChangedStates(CStateSnapshot& vecStates) {
    // Drops the entries whose shown state ended up the same, leaving only those that listeners
    // must hear about.
    std::erase_if(vecStates, [](const auto& state) { return ShownCheckState(*state.first) == state.second; });
}

using CListeners = std::vector<CFolderTreeListener*>;

void NotifyCheckChanges(const CListeners& vecListeners, const CStateSnapshot& vecChanged) {
    for (const auto& changed : vecChanged) {
        for (CFolderTreeListener* pListener : vecListeners)
            pListener->OnItemCheckChanged(changed.first);
    }
}

void NotifyInserted(const CListeners& vecListeners, CFolderTreeItem* pItem, const CStateSnapshot& vecChanged) {
    for (CFolderTreeListener* pListener : vecListeners)
        pListener->OnItemInserted(pItem);
    NotifyCheckChanges(vecListeners, vecChanged);
}

}  // namespace

CFolderTree::CFolderTree() = default;
CFolderTree::~CFolderTree() = default;

void CFolderTree::AddListener(CFolderTreeListener* pListener) {
    const std::lock_guard lock(m_mtxTree);
    m_vecListeners.push_back(pListener);
}

void CFolderTree::RemoveListener(CFolderTreeListener* pListener) {
    const std::lock_guard lock(m_mtxTree);
    std::erase(m_vecListeners, pListener);
}

void CFolderTree::ClearTree() {
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mtxTree);
        // Every item pointer handed out before this call now dangles once m_vecItems is cleared.
        m_pFirstTop = nullptr;
        m_pLastTop = nullptr;
        m_vecItems.clear();
        vecListeners = m_vecListeners;
    }
    for (CFolderTreeListener* pListener : vecListeners)
        pListener->OnTreeCleared();
}

void CFolderTree::SetMessageFileRule(EMessageFileRule rule) {
    const std::lock_guard lock(m_mtxTree);
    m_ruleMessageFiles = rule;
}

EMessageFileRule CFolderTree::GetMessageFileRule() const {
    const std::lock_guard lock(m_mtxTree);
    return m_ruleMessageFiles;
}

CFolderTreeItem* CFolderTree::FillFolderTree(const std::string& strRootPath) {
    // Only the scan uses the trimmed path; the root item keeps strRootPath as given, and
    // GetItemFolderPath trims it.
    const std::string strFolder = TrimFolderPath(strRootPath);
    CVisitedFolders visited;
    visited.Rule = GetMessageFileRule();
    CScannedFolder root;
    // Runs without the lock, so readers of the tree are not blocked during disk access.
    ScanFolder(strFolder, visited, root);
    CFolderTreeItem* pRoot = nullptr;
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mtxTree);
        // bFirst false appends the root after any existing top-level items. It has no parent, so
        // no check state changes and the snapshot is empty.
        pRoot = InsertItemLocked(strRootPath, root.Data, nullptr, false, root.Skipped);
        vecListeners = m_vecListeners;
    }
    NotifyInserted(vecListeners, pRoot, {});
    AddScannedItems(root.Children, pRoot);
    // Reported after all items are inserted, one call per folder that could not be listed.
    NotifyFoldersNotRead(visited.NotReadPaths);
    return pRoot;
}

void CFolderTree::AddSubfolderItems(const std::string& strFolderPath, CFolderTreeItem* pParent) {
    if (!pParent)
        return;
    // A fresh visited set: only identities met in this scan are skipped, not those of folders
    // already in the tree.
    CVisitedFolders visited;
    visited.Rule = GetMessageFileRule();
    CScannedFolder folder;
    ScanFolder(TrimFolderPath(strFolderPath), visited, folder);
    AddScannedItems(folder.Children, pParent);
    NotifyFoldersNotRead(visited.NotReadPaths);
}

void CFolderTree::ScanFolder(const std::string& strFolderPath, CVisitedFolders& visited, CScannedFolder& folder) {
    CFolderIdentity identity;
    // Only the first call of a scan records the start folder, so a link that leads back to it is
    // skipped below.
    if (visited.Entered.empty() && GetFolderIdentity(strFolderPath, identity))
        visited.Entered.insert(identity);
    std::vector<CSubfolderEntry> vecFolders;
    bool bHasEmlFiles = false;
    int64_t nSkipped = 0;
    // A folder that cannot be listed still keeps an item, because NotRead stops its parent from
    // dropping it.
    if (!ListFolderEntries(strFolderPath, bHasEmlFiles, vecFolders, &nSkipped, visited.Rule)) {
        folder.NotRead = true;
        visited.NotReadPaths.push_back(strFolderPath);
        return;
    }
    folder.Data = bHasEmlFiles ? 1 : 0;
    if (nSkipped > 0)
        folder.Skipped.push_back(CSkippedFiles{strFolderPath, nSkipped});
    for (CSubfolderEntry& entry : vecFolders) {
        // A second path to an already entered folder is skipped, so the first path in sorted,
        // depth-first order wins.
        if (!visited.Entered.insert(entry.Identity).second)
            continue;
        CScannedFolder child;
        // A mailbox file is a leaf and is never read as a directory.
        if (entry.Mailbox) {
            // it starts with a "From " line, so it holds a message
            child.Data = 1;
            child.Name = std::move(entry.Name);
            folder.Children.push_back(std::move(child));
            continue;
        }
        ScanFolder(JoinFolderPath(strFolderPath, entry.Name), visited, child);
        // Example: when "a/b" holds 3 skipped files, no messages and no kept children, "a" gains
        // {"a/b", 3} and "b" gets no item.
        if (child.Data == 0 && child.Children.empty() && !child.NotRead) {
            // no item shows it: the nearest folder that has one tells what it left out
            folder.Skipped.insert(folder.Skipped.end(), child.Skipped.begin(), child.Skipped.end());
            continue;
        }
        child.Name = std::move(entry.Name);
        folder.Children.push_back(std::move(child));
    }
}

void CFolderTree::NotifyFoldersNotRead(const std::vector<std::string>& vecPaths) {
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mtxTree);
        vecListeners = m_vecListeners;
    }
    // Listeners are called after the lock is released, one call per path per listener.
    for (const std::string& strPath : vecPaths) {
        for (CFolderTreeListener* pListener : vecListeners)
            pListener->OnFolderNotRead(strPath);
    }
}

void CFolderTree::AddScannedItems(const std::vector<CScannedFolder>& vecFolders, CFolderTreeItem* pParent) {
    for (const CScannedFolder& folder : vecFolders) {
        CFolderTreeItem* pItem = nullptr;
        CListeners vecListeners;
        CStateSnapshot vecStates;
        {
            const std::lock_guard lock(m_mtxTree);
            vecListeners = m_vecListeners;
            // a new unchecked item turns a checked parent (and maybe its ancestors) unchecked
            if (!vecListeners.empty())
                SnapshotWithAncestors(pParent, vecStates);
            // bFirst true puts each new item in front of the parent's existing children.
            pItem = InsertItemLocked(folder.Name, folder.Data, pParent, true, folder.Skipped);
            KeepChangedStates(vecStates);
        }
        NotifyInserted(vecListeners, pItem, vecStates);
        // The parent item exists before its children are inserted under it.
        AddScannedItems(folder.Children, pItem);
    }
}

// The caller holds m_mtxTree. The item is owned by m_vecItems, and every link to it is a plain
// pointer.
CFolderTreeItem* CFolderTree::InsertItemLocked(std::string strText, int nData, CFolderTreeItem* pParent,
                                               bool bFirst, std::vector<CSkippedFiles> vecSkipped) {
    auto pOwned = std::make_unique<CFolderTreeItem>();
    CFolderTreeItem* pItem = pOwned.get();
    pItem->Text = std::move(strText);
    pItem->Data = nData;
    pItem->Skipped = std::move(vecSkipped);
    pItem->Parent = pParent;
    m_vecItems.push_back(std::move(pOwned));

    // A reference to either the parent's first-child link or the top-level head, so one code path
    // updates whichever list the item joins.
    CFolderTreeItem*& pFirst = pParent ? pParent->FirstChild : m_pFirstTop;
    if (bFirst || !pFirst) {
        pItem->NextSibling = pFirst;
        if (pFirst)
            pFirst->PrevSibling = pItem;
        pFirst = pItem;
    } else {
        // Under a parent the walk starts at its first child. At the top level it starts at
        // m_pLastTop.
        CFolderTreeItem* pLast = pParent ? pFirst : m_pLastTop;
        while (pLast->NextSibling)
            pLast = pLast->NextSibling;
        pLast->NextSibling = pItem;
        pItem->PrevSibling = pLast;
    }
    if (!pParent && !pItem->NextSibling)
        m_pLastTop = pItem;

    // The new item is unchecked: it adds one item below each ancestor and no checked one. Example:
    // a checked leaf that gains a child now has 0 of 1 checked below it, so its Checked flips to
    // false and that change is carried upward.
    UpdateAncestors(pItem, 0, 1);
    return pItem;
}

std::vector<CSkippedFiles> CFolderTree::GetItemSkippedFiles(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->Skipped : std::vector<CSkippedFiles>();
}

std::size_t CFolderTree::GetItemCount() const {
    const std::lock_guard lock(m_mtxTree);
    return m_vecItems.size();
}

CFolderTreeItem* CFolderTree::GetRootItem() const {
    const std::lock_guard lock(m_mtxTree);
    return m_pFirstTop;
}

CFolderTreeItem* CFolderTree::GetParentItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->Parent : nullptr;
}

CFolderTreeItem* CFolderTree::GetChildItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->FirstChild : nullptr;
}

CFolderTreeItem* CFolderTree::GetNextSiblingItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->NextSibling : nullptr;
}

CFolderTreeItem* CFolderTree::GetPrevSiblingItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->PrevSibling : nullptr;
}

bool CFolderTree::ItemHasChildren(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem && pItem->FirstChild;
}

CFolderTreeItem* CFolderTree::NextItemLocked(const CFolderTreeItem* pItem) const {
    // The caller must hold m_mtxTree; the public readers wrap this call in the lock.
    return pItem ? NextInSubtree(pItem, nullptr) : nullptr;
}

CFolderTreeItem* CFolderTree::GetNextItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return NextItemLocked(pItem);
}

std::string CFolderTree::GetItemText(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->Text : std::string();
}

int CFolderTree::GetItemData(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? pItem->Data : 0;
}

void CFolderTree::SetItemCheck(CFolderTreeItem* pItem, bool bChecked) {
    if (!pItem)
        return;
    CStateSnapshot vecStates;
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mtxTree);
        vecListeners = m_vecListeners;
        // When the flag does not change, the descendants are left as they are and only the
        // ancestors are refreshed.
        const bool bChanged = pItem->Checked != bChecked;
        if (!vecListeners.empty()) {
            vecStates.emplace_back(pItem, ShownCheckState(*pItem));
            if (bChanged) {
                // The descendants are snapshotted only when they are about to be rewritten.
                for (CFolderTreeItem* p = NextInSubtree(pItem, pItem); p; p = NextInSubtree(p, pItem))
                    vecStates.emplace_back(p, ShownCheckState(*p));
            }
            SnapshotWithAncestors(pItem->Parent, vecStates);
        }

        // The share is taken before the change, so that the difference after it is exactly what
        // the ancestors must absorb.
        const std::int64_t nOldShare = CheckedShare(*pItem);
        pItem->Checked = bChecked;
        if (bChanged) {
            // Example: checking an unchecked item with 2 descendants moves its share from 0 to 3,
            // and every ancestor's CheckedBelow rises by 3 before their flags are recomputed.
            pItem->CheckedBelow = bChecked ? pItem->ItemsBelow : 0;
            for (CFolderTreeItem* p = NextInSubtree(pItem, pItem); p; p = NextInSubtree(p, pItem)) {
                p->Checked = bChecked;
                p->CheckedBelow = bChecked ? p->ItemsBelow : 0;
            }
        }
        UpdateAncestors(pItem, CheckedShare(*pItem) - nOldShare, 0);

        KeepChangedStates(vecStates);
    }
    NotifyCheckChanges(vecListeners, vecStates);
}

bool CFolderTree::IsItemChecked(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    // Uses the shown state, not the raw flag, so a partly checked item reads as unchecked.
    return pItem && IsCheckedItem(*pItem);
}

ECheckState CFolderTree::GetItemCheckState(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    return pItem ? ShownCheckState(*pItem) : ECheckState::Unchecked;
}

CFolderTreeCheckInfo CFolderTree::GetItemCheckInfo(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    if (!pItem)
        return {};
    // The raw flag and counts, for callers that need more than the shown state.
    return CFolderTreeCheckInfo{pItem->Checked, pItem->ItemsBelow, pItem->CheckedBelow};
}

CFolderTreeItem* CFolderTree::NextCheckedItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    CFolderTreeItem* pNext = NextItemLocked(pItem);
    // Partly checked items are passed over, but the walk still enters them and reaches their
    // checked descendants.
    while (pNext && !IsCheckedItem(*pNext))
        pNext = NextItemLocked(pNext);
    return pNext;
}

std::size_t CFolderTree::CountCheckedItems() const {
    const std::lock_guard lock(m_mtxTree);
    std::size_t nCount = 0;
    // Counts the items shown as Checked across every top-level tree.
    for (const CFolderTreeItem* p = m_pFirstTop; p; p = NextItemLocked(p))
        nCount += IsCheckedItem(*p) ? 1 : 0;
    return nCount;
}

std::string CFolderTree::GetItemFolderPath(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mtxTree);
    if (!pItem)
        return std::string();
    std::vector<const std::string*> vecTexts;
    for (; pItem; pItem = pItem->Parent)
        vecTexts.push_back(&pItem->Text);
    // Only the top item's text is trimmed. Example: a top item "/mail/" with child "a" and
    // grandchild "b" gives "/mail/a/b".
    std::string strPath = TrimFolderPath(*vecTexts.back());
    for (auto it = vecTexts.rbegin() + 1; it != vecTexts.rend(); ++it)
        strPath = JoinFolderPath(strPath, **it);
    return strPath;
}

bool CFolderTree::GetItemTextChain(CFolderTreeItem* pItem, std::vector<std::string>& vecTexts,
                                   std::vector<CFolderTreeItem*>& vecItems) const {
    const std::lock_guard lock(m_mtxTree);
    vecTexts.clear();
    vecItems.clear();
    // A null item stands for the first top-level item. The result is false only when the tree is
    // empty.
    CFolderTreeItem* p = pItem ? pItem : m_pFirstTop;
    if (!p)
        return false;
    for (; p; p = p->Parent) {
        vecTexts.push_back(p->Text);
        vecItems.push_back(p);
    }
    // Gathered from the leaf upward, then reversed so the top item comes first.
    std::reverse(vecTexts.begin(), vecTexts.end());
    std::reverse(vecItems.begin(), vecItems.end());
    return true;
}
