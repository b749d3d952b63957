#include "folder_tree.h"

#include "folder_listing.h"
#include "folder_listing_p.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

struct CFolderTreeItem {
    std::string m_strText;
    int m_nData = 0;
    CFolderTreeItem* m_pParent = nullptr;
    CFolderTreeItem* m_pFirstChild = nullptr;
    CFolderTreeItem* m_pPrevSibling = nullptr;
    CFolderTreeItem* m_pNextSibling = nullptr;
    bool m_bChecked = false;
    std::size_t m_nItemsBelow = 0;
    std::size_t m_nCheckedBelow = 0;
};

struct CFolderTree::CScannedFolder {
    std::string m_strName;
    int m_nData = 0;
    bool m_bNotRead = false;  // the folder could not be listed
    std::vector<CScannedFolder> m_vecChildren;  // in listing order
};

struct CFolderTree::CVisitedFolders {
    std::set<CFolderIdentity> m_setEntered;
    std::vector<std::string> m_vecNotRead;  // paths of the folders that could not be listed
};

namespace {

ECheckState ShownCheckState(const CFolderTreeItem& item) {
    if (item.m_nItemsBelow == 0)
        return item.m_bChecked ? ECheckState::Checked : ECheckState::Unchecked;
    if (item.m_nCheckedBelow == item.m_nItemsBelow)
        return ECheckState::Checked;
    return item.m_nCheckedBelow == 0 ? ECheckState::Unchecked : ECheckState::PartlyChecked;
}

bool IsCheckedItem(const CFolderTreeItem& item) {
    return ShownCheckState(item) == ECheckState::Checked;
}

// What an item adds to its parent's count of checked items below it.
std::int64_t CheckedShare(const CFolderTreeItem& item) {
    return static_cast<std::int64_t>(item.m_bChecked) + static_cast<std::int64_t>(item.m_nCheckedBelow);
}

std::size_t Shifted(std::size_t nCount, std::int64_t nDelta) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(nCount) + nDelta);
}

// Pre-order successor of pItem that stays inside the subtree of pTop (pTop
// itself excluded); nullptr when the subtree is done.
CFolderTreeItem* NextInSubtree(const CFolderTreeItem* pItem, const CFolderTreeItem* pTop) {
    if (pItem->m_pFirstChild)
        return pItem->m_pFirstChild;
    for (; pItem && pItem != pTop; pItem = pItem->m_pParent) {
        if (pItem->m_pNextSibling)
            return pItem->m_pNextSibling;
    }
    return nullptr;
}

// An item's share in its parent's counts changed by nCheckedDelta checked items
// and nItemsDelta items: carry that up, as each ancestor's own flag follows its
// counts and may itself flip.
void UpdateAncestors(CFolderTreeItem* pItem, std::int64_t nCheckedDelta, std::int64_t nItemsDelta) {
    for (CFolderTreeItem* pAncestor = pItem->m_pParent; pAncestor; pAncestor = pAncestor->m_pParent) {
        const bool bWasChecked = pAncestor->m_bChecked;
        pAncestor->m_nItemsBelow = Shifted(pAncestor->m_nItemsBelow, nItemsDelta);
        pAncestor->m_nCheckedBelow = Shifted(pAncestor->m_nCheckedBelow, nCheckedDelta);
        pAncestor->m_bChecked = IsCheckedItem(*pAncestor);
        nCheckedDelta += static_cast<std::int64_t>(pAncestor->m_bChecked) - static_cast<std::int64_t>(bWasChecked);
    }
}

// Shown states taken before a change, to report afterwards only the items whose
// shown state the change altered.
using CStateSnapshot = std::vector<std::pair<CFolderTreeItem*, ECheckState>>;

void SnapshotWithAncestors(CFolderTreeItem* pItem, CStateSnapshot& vecStates) {
    for (; pItem; pItem = pItem->m_pParent)
        vecStates.emplace_back(pItem, ShownCheckState(*pItem));
}

void KeepChangedStates(CStateSnapshot& vecStates) {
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
    const std::lock_guard lock(m_mutex);
    m_vecListeners.push_back(pListener);
}

void CFolderTree::RemoveListener(CFolderTreeListener* pListener) {
    const std::lock_guard lock(m_mutex);
    std::erase(m_vecListeners, pListener);
}

void CFolderTree::ClearTree() {
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mutex);
        m_pFirstTop = nullptr;
        m_pLastTop = nullptr;
        m_vecItems.clear();
        vecListeners = m_vecListeners;
    }
    for (CFolderTreeListener* pListener : vecListeners)
        pListener->OnTreeCleared();
}

CFolderTreeItem* CFolderTree::FillFolderTree(const std::string& strRootPath) {
    const std::string strFolder = TrimFolderPath(strRootPath);
    CVisitedFolders visited;
    CScannedFolder root;
    ScanFolder(strFolder, visited, root);
    CFolderTreeItem* pRoot = nullptr;
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mutex);
        pRoot = InsertItemLocked(strRootPath, root.m_nData, nullptr, false);
        vecListeners = m_vecListeners;
    }
    NotifyInserted(vecListeners, pRoot, {});
    AddScannedItems(root.m_vecChildren, pRoot);
    NotifyFoldersNotRead(visited.m_vecNotRead);
    return pRoot;
}

void CFolderTree::AddSubfolderItems(const std::string& strFolderPath, CFolderTreeItem* pParent) {
    if (!pParent)
        return;
    CVisitedFolders visited;
    CScannedFolder folder;
    ScanFolder(TrimFolderPath(strFolderPath), visited, folder);
    AddScannedItems(folder.m_vecChildren, pParent);
    NotifyFoldersNotRead(visited.m_vecNotRead);
}

void CFolderTree::ScanFolder(const std::string& strFolderPath, CVisitedFolders& visited, CScannedFolder& folder) {
    CFolderIdentity identity;
    if (visited.m_setEntered.empty() && GetFolderIdentity(strFolderPath, identity))
        visited.m_setEntered.insert(identity);
    std::vector<CSubfolderEntry> vecFolders;
    bool bHasEmlFiles = false;
    if (!ListFolderEntries(strFolderPath, bHasEmlFiles, vecFolders)) {
        folder.m_bNotRead = true;
        visited.m_vecNotRead.push_back(strFolderPath);
        return;
    }
    folder.m_nData = bHasEmlFiles ? 1 : 0;
    for (CSubfolderEntry& entry : vecFolders) {
        if (!visited.m_setEntered.insert(entry.m_identity).second)
            continue;
        CScannedFolder child;
        ScanFolder(JoinFolderPath(strFolderPath, entry.m_strName), visited, child);
        if (child.m_nData == 0 && child.m_vecChildren.empty() && !child.m_bNotRead)
            continue;
        child.m_strName = std::move(entry.m_strName);
        folder.m_vecChildren.push_back(std::move(child));
    }
}

void CFolderTree::NotifyFoldersNotRead(const std::vector<std::string>& vecPaths) {
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mutex);
        vecListeners = m_vecListeners;
    }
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
            const std::lock_guard lock(m_mutex);
            vecListeners = m_vecListeners;
            // a new unchecked item turns a checked parent (and maybe its ancestors) unchecked
            if (!vecListeners.empty())
                SnapshotWithAncestors(pParent, vecStates);
            pItem = InsertItemLocked(folder.m_strName, folder.m_nData, pParent, true);
            KeepChangedStates(vecStates);
        }
        NotifyInserted(vecListeners, pItem, vecStates);
        AddScannedItems(folder.m_vecChildren, pItem);
    }
}

CFolderTreeItem* CFolderTree::InsertItemLocked(std::string strText, int nData, CFolderTreeItem* pParent,
                                               bool bFirst) {
    auto pOwned = std::make_unique<CFolderTreeItem>();
    CFolderTreeItem* pItem = pOwned.get();
    pItem->m_strText = std::move(strText);
    pItem->m_nData = nData;
    pItem->m_pParent = pParent;
    m_vecItems.push_back(std::move(pOwned));

    CFolderTreeItem*& pFirst = pParent ? pParent->m_pFirstChild : m_pFirstTop;
    if (bFirst || !pFirst) {
        pItem->m_pNextSibling = pFirst;
        if (pFirst)
            pFirst->m_pPrevSibling = pItem;
        pFirst = pItem;
    } else {
        CFolderTreeItem* pLast = pParent ? pFirst : m_pLastTop;
        while (pLast->m_pNextSibling)
            pLast = pLast->m_pNextSibling;
        pLast->m_pNextSibling = pItem;
        pItem->m_pPrevSibling = pLast;
    }
    if (!pParent && !pItem->m_pNextSibling)
        m_pLastTop = pItem;

    UpdateAncestors(pItem, 0, 1);
    return pItem;
}

std::size_t CFolderTree::GetItemCount() const {
    const std::lock_guard lock(m_mutex);
    return m_vecItems.size();
}

CFolderTreeItem* CFolderTree::GetRootItem() const {
    const std::lock_guard lock(m_mutex);
    return m_pFirstTop;
}

CFolderTreeItem* CFolderTree::GetParentItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? pItem->m_pParent : nullptr;
}

CFolderTreeItem* CFolderTree::GetChildItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? pItem->m_pFirstChild : nullptr;
}

CFolderTreeItem* CFolderTree::GetNextSiblingItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? pItem->m_pNextSibling : nullptr;
}

CFolderTreeItem* CFolderTree::GetPrevSiblingItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? pItem->m_pPrevSibling : nullptr;
}

bool CFolderTree::ItemHasChildren(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem && pItem->m_pFirstChild;
}

CFolderTreeItem* CFolderTree::NextItemLocked(const CFolderTreeItem* pItem) const {
    return pItem ? NextInSubtree(pItem, nullptr) : nullptr;
}

CFolderTreeItem* CFolderTree::GetNextItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return NextItemLocked(pItem);
}

std::string CFolderTree::GetItemText(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? pItem->m_strText : std::string();
}

int CFolderTree::GetItemData(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? pItem->m_nData : 0;
}

void CFolderTree::SetItemCheck(CFolderTreeItem* pItem, bool bChecked) {
    if (!pItem)
        return;
    CStateSnapshot vecStates;
    CListeners vecListeners;
    {
        const std::lock_guard lock(m_mutex);
        vecListeners = m_vecListeners;
        const bool bChanged = pItem->m_bChecked != bChecked;
        if (!vecListeners.empty()) {
            vecStates.emplace_back(pItem, ShownCheckState(*pItem));
            if (bChanged) {
                for (CFolderTreeItem* p = NextInSubtree(pItem, pItem); p; p = NextInSubtree(p, pItem))
                    vecStates.emplace_back(p, ShownCheckState(*p));
            }
            SnapshotWithAncestors(pItem->m_pParent, vecStates);
        }

        const std::int64_t nOldShare = CheckedShare(*pItem);
        pItem->m_bChecked = bChecked;
        if (bChanged) {
            pItem->m_nCheckedBelow = bChecked ? pItem->m_nItemsBelow : 0;
            for (CFolderTreeItem* p = NextInSubtree(pItem, pItem); p; p = NextInSubtree(p, pItem)) {
                p->m_bChecked = bChecked;
                p->m_nCheckedBelow = bChecked ? p->m_nItemsBelow : 0;
            }
        }
        UpdateAncestors(pItem, CheckedShare(*pItem) - nOldShare, 0);

        KeepChangedStates(vecStates);
    }
    NotifyCheckChanges(vecListeners, vecStates);
}

bool CFolderTree::IsItemChecked(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem && IsCheckedItem(*pItem);
}

ECheckState CFolderTree::GetItemCheckState(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    return pItem ? ShownCheckState(*pItem) : ECheckState::Unchecked;
}

CFolderTreeCheckInfo CFolderTree::GetItemCheckInfo(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    if (!pItem)
        return {};
    return CFolderTreeCheckInfo{pItem->m_bChecked, pItem->m_nItemsBelow, pItem->m_nCheckedBelow};
}

CFolderTreeItem* CFolderTree::NextCheckedItem(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    CFolderTreeItem* pNext = NextItemLocked(pItem);
    while (pNext && !IsCheckedItem(*pNext))
        pNext = NextItemLocked(pNext);
    return pNext;
}

std::size_t CFolderTree::CountCheckedItems() const {
    const std::lock_guard lock(m_mutex);
    std::size_t nCount = 0;
    for (const CFolderTreeItem* p = m_pFirstTop; p; p = NextItemLocked(p))
        nCount += IsCheckedItem(*p) ? 1 : 0;
    return nCount;
}

std::string CFolderTree::GetItemFolderPath(const CFolderTreeItem* pItem) const {
    const std::lock_guard lock(m_mutex);
    if (!pItem)
        return std::string();
    std::vector<const std::string*> vecTexts;
    for (; pItem; pItem = pItem->m_pParent)
        vecTexts.push_back(&pItem->m_strText);
    std::string strPath = TrimFolderPath(*vecTexts.back());
    for (auto it = vecTexts.rbegin() + 1; it != vecTexts.rend(); ++it)
        strPath = JoinFolderPath(strPath, **it);
    return strPath;
}

bool CFolderTree::GetItemTextChain(CFolderTreeItem* pItem, std::vector<std::string>& vecTexts,
                                   std::vector<CFolderTreeItem*>& vecItems) const {
    const std::lock_guard lock(m_mutex);
    vecTexts.clear();
    vecItems.clear();
    CFolderTreeItem* p = pItem ? pItem : m_pFirstTop;
    if (!p)
        return false;
    for (; p; p = p->m_pParent) {
        vecTexts.push_back(p->m_strText);
        vecItems.push_back(p);
    }
    std::reverse(vecTexts.begin(), vecTexts.end());
    std::reverse(vecItems.begin(), vecItems.end());
    return true;
}
