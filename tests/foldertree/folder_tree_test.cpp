/*
 * Tests CFolderTree against real folders. FillFolderTree mirrors a folder and the subfolders that
 * lead to .eml messages, with each item's data matching FolderHasEmlFiles for its path, and it
 * reports folders it cannot list to its listeners. Two independent walks are compared so that a
 * broken link in either shows up: the sibling links in DumpItems and GetNextItem in PreOrder.
 * Later suites set checks on a fixed six-item tree and compare the shown states, counts and
 * NextCheckedItem walk. They also follow the same changes through a listener that rebuilds the
 * tree from its events, and run SetItemCheck against CountCheckedItems on two threads.
 */
#include "foldertree/folder_tree.h"

#include "foldertree/folder_listing.h"
#include "temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <atomic>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Row names become test names, so each must be unique within its suite and use only letters,
// digits and underscores.
auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// One line per item, children indented under their parent, in the tree's order:
// "<root> 0" for the top-level item, "  name data" below it. Built from the
// parent/child/sibling links, independently of the pre-order walk.
void DumpItems(const CFolderTree& tree, CFolderTreeItem* pFirst, int nDepth, std::string& strOut) {
    // Depth 0 prints "<root>" instead of the item text, because a top-level item's text is the
    // temporary path, which differs on every run. After two fills, each top-level item prints as
    // "<root>".
    for (CFolderTreeItem* p = pFirst; p; p = tree.GetNextSiblingItem(p)) {
        strOut += std::string(2 * nDepth, ' ') + (nDepth == 0 ? "<root>" : tree.GetItemText(p)) + " " +
                  std::to_string(tree.GetItemData(p)) + "\n";
        DumpItems(tree, tree.GetChildItem(p), nDepth + 1, strOut);
    }
}

std::string DumpTree(const CFolderTree& tree) {
    std::string strOut;
    DumpItems(tree, tree.GetRootItem(), 0, strOut);
    return strOut;
}

// Pre-order by GetNextItem alone. Comparing its length with GetItemCount shows whether the walk
// reaches every item.
std::vector<CFolderTreeItem*> PreOrder(const CFolderTree& tree) {
    std::vector<CFolderTreeItem*> vecItems;
    for (CFolderTreeItem* p = tree.GetRootItem(); p; p = tree.GetNextItem(p))
        vecItems.push_back(p);
    return vecItems;
}

// Probes whether this process can list strPath; the handle is closed at once, since only success
// matters.
bool CanList(const std::string& strPath) {
    DIR* pDir = opendir(strPath.c_str());
    if (pDir)
        closedir(pDir);
    return pDir != nullptr;
}

// The source tree is the folder "root" of a private directory, so that links can
// lead out of it ("../outside").
struct ShapeCase {
    const char* name;
    std::vector<std::string> vecEntries;  // relative to the source root
    std::string strDump;
};

void PrintTo(const ShapeCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderTreeShape : public ::testing::TestWithParam<ShapeCase> {
protected:
    // Every row gets a fresh temporary folder with "root" inside it, so an entry like "../outside"
    // lands beside the source root, outside the filled tree.
    void SetUp() override {
        m_temp.Add("root/");
        for (const std::string& strEntry : GetParam().vecEntries)
            m_temp.Add("root/" + strEntry);
        m_strRoot = m_temp.PathOf("root");
    }
    CTempFolder m_temp;
    std::string m_strRoot;
};

// FillFolderTree returns the top-level item it made, and that item's text is the path exactly as
// passed.
TEST_P(FolderTreeShape, MirrorsFoldersLeadingToMessages) {
    CFolderTree tree;
    CFolderTreeItem* pRoot = tree.FillFolderTree(m_strRoot);
    EXPECT_EQ(pRoot, tree.GetRootItem());
    EXPECT_EQ(tree.GetItemText(pRoot), m_strRoot);
    EXPECT_EQ(DumpTree(tree), GetParam().strDump);
    EXPECT_EQ(tree.GetItemCount(), PreOrder(tree).size());
}

// Checks each item against the disk. No two items may share a path, as a folder reached twice
// through links would. Each path must be listable, and its data must match a fresh
// FolderHasEmlFiles count. Each lower item's path must equal its parent's path joined with its
// text.
TEST_P(FolderTreeShape, EveryItemPathIsItsRealFolder) {
    CFolderTree tree;
    tree.FillFolderTree(m_strRoot);
    std::set<std::string> setPaths;
    for (CFolderTreeItem* p : PreOrder(tree)) {
        const std::string strPath = tree.GetItemFolderPath(p);
        SCOPED_TRACE(strPath);
        EXPECT_TRUE(setPaths.insert(strPath).second);
        EXPECT_TRUE(CanList(strPath));
        EXPECT_EQ(tree.GetItemData(p), FolderHasEmlFiles(strPath, ""));
        if (p != tree.GetRootItem()) {
            EXPECT_EQ(strPath, JoinFolderPath(tree.GetItemFolderPath(tree.GetParentItem(p)), tree.GetItemText(p)));
        }
    }
}

// Children show in descending byte order: 'a' 0x61, then '_' 0x5F, then 'B' 0x42. Folders with no
// message anywhere below are dropped, while folders on the way to one stay with data 0. A folder
// reached a second time, by link or by its own name, gets no item. With "A -> B", the link A keeps
// B's messages and B itself is dropped, and links back to the root or an ancestor add nothing.
INSTANTIATE_TEST_SUITE_P(Rows, FolderTreeShape, ::testing::Values(
    ShapeCase{"empty_root", {}, "<root> 0\n"},
    ShapeCase{"root_holds_message", {"m.eml"}, "<root> 1\n"},
    ShapeCase{"root_without_own_message", {"A/m.eml"}, "<root> 0\n  A 1\n"},
    ShapeCase{"children_in_reverse_name_order", {"A/m.eml", "B/m.eml", "C/m.eml"},
              "<root> 0\n  C 1\n  B 1\n  A 1\n"},
    ShapeCase{"name_order_is_byte_order", {"a/m.eml", "B/m.eml", "_/m.eml"},
              "<root> 0\n  a 1\n  _ 1\n  B 1\n"},
    ShapeCase{"grandchildren_reversed_too", {"m.eml", "A/m.eml", "A/x/m.eml", "A/y/m.eml", "B/m.eml"},
              "<root> 1\n  B 1\n  A 1\n    y 1\n    x 1\n"},
    ShapeCase{"folder_named_eml_is_no_message", {"x.eml/"}, "<root> 0\n"},
    ShapeCase{"folder_named_eml_holding_mail", {"x.eml/m.eml"}, "<root> 0\n  x.eml 1\n"},
    ShapeCase{"intermediate_folders_get_items", {"A/B/C/m.eml"}, "<root> 0\n  A 0\n    B 0\n      C 1\n"},
    ShapeCase{"intermediate_beside_empty_sibling", {"A/B/m.eml", "A/C/note.txt"}, "<root> 0\n  A 0\n    B 1\n"},
    ShapeCase{"folders_without_mail_below_left_out", {"A/B/note.txt", "A/C/", "D/m.eml"}, "<root> 0\n  D 1\n"},
    ShapeCase{"hidden_folder_included", {".hidden/m.eml"}, "<root> 0\n  .hidden 1\n"},
    ShapeCase{"extension_case_ignored", {"A/M.EML", "B/x.Eml"}, "<root> 0\n  B 1\n  A 1\n"},
    ShapeCase{"fifo_named_eml_is_no_message", {"A/x.eml|", "B/m.eml"}, "<root> 0\n  B 1\n"},
    ShapeCase{"non_utf8_folder_name", {"\xff\xfe/m.eml"}, "<root> 0\n  \xff\xfe 1\n"},
    ShapeCase{"link_to_folder_seen_before", {"A/m.eml", "L -> A"}, "<root> 0\n  A 1\n"},
    ShapeCase{"link_listed_before_its_target", {"B/m.eml", "A -> B"}, "<root> 0\n  A 1\n"},
    ShapeCase{"link_out_of_the_root", {"../outside/m.eml", "L -> ../outside"}, "<root> 0\n  L 1\n"},
    ShapeCase{"link_loop_to_root", {"A/m.eml", "A/up -> ..", "A/self -> ."}, "<root> 0\n  A 1\n"},
    ShapeCase{"link_loop_through_parent_of_root", {"A/B/m.eml", "A/B/loop -> ../../.."},
              "<root> 0\n  A 0\n    B 1\n"},
    ShapeCase{"links_both_ways", {"A/m.eml", "A/toB -> ../B", "B/m.eml", "B/toA -> ../A"},
              "<root> 0\n  A 1\n    toB 1\n"},
    ShapeCase{"dangling_link", {"L -> nowhere", "A/m.eml"}, "<root> 0\n  A 1\n"}),
    CaseName);

// Makes the folders of strRelative below strBase one at a time, each relative to the
// one before (so no path passes the system's limit), and "m.eml" in the last one.
bool MakeDeepFolderWithMessage(const std::string& strBase, const std::string& strRelative) {
    int nFd = ::open(strBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t nStart = 0;
    while (nFd >= 0 && nStart <= strRelative.size()) {
        const size_t nSlash = std::min(strRelative.find('/', nStart), strRelative.size());
        const std::string strName = strRelative.substr(nStart, nSlash - nStart);
        nStart = nSlash + 1;
        const int nNext = ::mkdirat(nFd, strName.c_str(), 0700) == 0
                              ? ::openat(nFd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        ::close(nFd);
        nFd = nNext;
    }
    if (nFd < 0)
        return false;
    const int nFile = ::openat(nFd, "m.eml", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ::close(nFd);
    if (nFile < 0)
        return false;
    ::close(nFile);
    return true;
}

// Removes the folder strName inside nParentFd with everything in it, by handles
// rather than paths (a path below it may be too long to name).
void RemoveFolderAt(int nParentFd, const std::string& strName) {
    const int nFd = ::openat(nParentFd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nFd >= 0) {
        if (DIR* pDir = ::fdopendir(::dup(nFd))) {
            std::vector<std::pair<std::string, bool>> vecEntries;
            while (const dirent* pEntry = ::readdir(pDir)) {
                const std::string strEntry = pEntry->d_name;
                if (strEntry != "." && strEntry != "..")
                    vecEntries.emplace_back(strEntry, pEntry->d_type == DT_DIR);
            }
            ::closedir(pDir);
            for (const auto& [strEntry, bFolder] : vecEntries) {
                if (bFolder)
                    RemoveFolderAt(nFd, strEntry);
                else
                    ::unlinkat(nFd, strEntry.c_str(), 0);
            }
        }
        ::close(nFd);
    }
    ::unlinkat(nParentFd, strName.c_str(), AT_REMOVEDIR);
}

// Records the folders a fill reports as not listed.
class CNotReadRecorder : public CFolderTreeListener {
public:
    void OnFolderNotRead(const std::string& strFolderPath) override { m_vecPaths.push_back(strFolderPath); }
    // Each reported path, in the order the fill reports them.
    std::vector<std::string> m_vecPaths;
};

// The item keeps the typed trailing slash, while the reported path has it trimmed. A missing root
// still yields its one item, with data 0.
TEST(FolderTreeFill, MissingRootGivesOneItemAndIsReported) {
    CTempFolder temp;
    CFolderTree tree;
    CNotReadRecorder recorder;
    tree.AddListener(&recorder);
    const std::string strRoot = temp.PathOf("absent");
    CFolderTreeItem* pRoot = tree.FillFolderTree(strRoot + "/");
    EXPECT_EQ(tree.GetItemCount(), 1u);
    EXPECT_EQ(tree.GetItemText(pRoot), strRoot + "/");
    EXPECT_EQ(tree.GetItemData(pRoot), 0);
    EXPECT_EQ(recorder.m_vecPaths, std::vector<std::string>{strRoot});
    tree.RemoveListener(&recorder);
}

struct LockedCase {
    const char* name;
    std::string strLocked;
    std::string strDump;
};

void PrintTo(const LockedCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderTreeUnreadable : public ::testing::TestWithParam<LockedCase> {};

TEST_P(FolderTreeUnreadable, FolderThatCannotBeListedKeepsAnItemAndIsReported) {
    CTempFolder temp;
    temp.AddAll({"root/A/m.eml", "root/B/m.eml", "root/B/C/m.eml"});
    // MakeUnreadable and the probe inside RunWithFilePermissions together decide whether the lock
    // holds. A process that can still list the folder skips the test rather than failing, and the
    // listener is removed before that skip returns.
    temp.MakeUnreadable(GetParam().strLocked);
    CFolderTree tree;
    CNotReadRecorder recorder;
    tree.AddListener(&recorder);
    bool bLocked = false;
    RunWithFilePermissions([&] {
        bLocked = !CanList(temp.PathOf(GetParam().strLocked));
        if (bLocked)
            tree.FillFolderTree(temp.PathOf("root"));
        return bLocked;
    });
    tree.RemoveListener(&recorder);
    if (!bLocked)
        GTEST_SKIP() << "mode 000 does not keep this process out of a folder";
    EXPECT_EQ(DumpTree(tree), GetParam().strDump);
    EXPECT_EQ(recorder.m_vecPaths, std::vector<std::string>{temp.PathOf(GetParam().strLocked)});
}

// A folder that cannot be listed keeps its item with data 0 and no children. In the nested row, B
// keeps data 1 while its locked C shows 0. For a locked root, only the root item remains.
INSTANTIATE_TEST_SUITE_P(Rows, FolderTreeUnreadable, ::testing::Values(
    LockedCase{"subfolder", "root/B", "<root> 0\n  B 0\n  A 1\n"},
    LockedCase{"nested", "root/B/C", "<root> 0\n  B 1\n    C 0\n  A 1\n"},
    LockedCase{"root", "root", "<root> 0\n"}),
    CaseName);

// Folders nested until their path passes PATH_MAX: the system refuses to open the
// deepest by its path, so that one is reported and the message inside it is not lost
// without a word.
TEST(FolderTreeFill, FolderBeyondPathMaxIsReported) {
    CTempFolder temp;
    const std::string strComponent(200, 'd');
    std::string strRelative = "root";
    // Grows the path by 201 bytes per step until it exceeds PATH_MAX. With PATH_MAX 4096 and a
    // 40-byte start, 20 steps reach 4060 and continue, and 21 reach 4261 and stop.
    while (temp.PathOf(strRelative).size() <= PATH_MAX)
        strRelative += "/" + strComponent;
    ASSERT_TRUE(MakeDeepFolderWithMessage(temp.Path(), strRelative));
    CFolderTree tree;
    CNotReadRecorder recorder;
    tree.AddListener(&recorder);
    tree.FillFolderTree(temp.PathOf("root"));
    tree.RemoveListener(&recorder);
    // Removed by handles before the assertions, because a failed ASSERT returns at once and would
    // leave the over-long tree behind.
    const int nBaseFd = ::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveFolderAt(nBaseFd, "root");
    ::close(nBaseFd);
    ASSERT_EQ(recorder.m_vecPaths.size(), 1u);
    EXPECT_GE(recorder.m_vecPaths[0].size(), static_cast<size_t>(PATH_MAX));
    // The report must be at least PATH_MAX long and must be a leading part of the deepest path.
    EXPECT_EQ(recorder.m_vecPaths[0], temp.PathOf(strRelative).substr(0, recorder.m_vecPaths[0].size()));
}

struct RootTextCase {
    const char* name;
    std::string strSuffix;  // typed after the folder path
};

void PrintTo(const RootTextCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderTreeRootText : public ::testing::TestWithParam<RootTextCase> {};

// Item text keeps the slashes exactly as typed, while folder paths use the trimmed path, so no
// "//" appears in any joined path.
TEST_P(FolderTreeRootText, KeepsTextAndGivesPathsWithoutDoubledSlash) {
    CTempFolder temp;
    temp.Add("A/B/m.eml");
    const std::string strTyped = temp.Path() + GetParam().strSuffix;
    CFolderTree tree;
    CFolderTreeItem* pRoot = tree.FillFolderTree(strTyped);
    CFolderTreeItem* pA = tree.GetChildItem(pRoot);
    CFolderTreeItem* pB = tree.GetChildItem(pA);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(tree.GetItemText(pRoot), strTyped);
    EXPECT_EQ(tree.GetItemFolderPath(pRoot), temp.Path());
    EXPECT_EQ(tree.GetItemFolderPath(pB), temp.Path() + "/A/B");

    std::vector<std::string> vecTexts;
    std::vector<CFolderTreeItem*> vecItems;
    // The chain runs from the top-level item down to pB, with texts and items in matching order.
    ASSERT_TRUE(tree.GetItemTextChain(pB, vecTexts, vecItems));
    EXPECT_EQ(vecTexts, (std::vector<std::string>{strTyped, "A", "B"}));
    EXPECT_EQ(vecItems, (std::vector<CFolderTreeItem*>{pRoot, pA, pB}));
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderTreeRootText, ::testing::Values(
    RootTextCase{"as_is", ""},
    RootTextCase{"trailing_slash", "/"},
    RootTextCase{"trailing_slashes", "///"}),
    CaseName);

// root (no message of its own) with B {B2, B1} and A {A1}; in pre-order:
// root, B, B2, B1, A, A1.
class FolderTreeChecks : public ::testing::Test {
protected:
    // The temporary folder itself is the root. Map keys are item texts, so the count of six also
    // proves the texts are unique.
    void SetUp() override {
        m_temp.AddAll({"A/m.eml", "A/A1/m.eml", "B/m.eml", "B/B1/m.eml", "B/B2/m.eml"});
        m_tree.FillFolderTree(m_temp.Path());
        for (CFolderTreeItem* p : PreOrder(m_tree))
            m_mapItems[p == m_tree.GetRootItem() ? "root" : m_tree.GetItemText(p)] = p;
        ASSERT_EQ(m_mapItems.size(), 6u);
    }
    CFolderTreeItem* Item(const std::string& strName) { return m_mapItems.at(strName); }

    // "root:P B:P ..." in pre-order: C checked, U unchecked, P partly checked
    std::string States() const {
        std::string strOut;
        for (CFolderTreeItem* p : PreOrder(m_tree)) {
            const ECheckState state = m_tree.GetItemCheckState(p);
            strOut += (strOut.empty() ? "" : " ") + (p == m_tree.GetRootItem() ? "root" : m_tree.GetItemText(p)) + ":" +
                      (state == ECheckState::Checked ? "C" : state == ECheckState::Unchecked ? "U" : "P");
        }
        return strOut;
    }

    CTempFolder m_temp;
    CFolderTree m_tree;
    std::map<std::string, CFolderTreeItem*> m_mapItems;
};

struct CheckCase {
    const char* name;
    std::vector<std::pair<std::string, bool>> vecActions;
    std::string strStates;
};

void PrintTo(const CheckCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderTreeCheckPropagation : public FolderTreeChecks, public ::testing::WithParamInterface<CheckCase> {};

// For each item: IsItemChecked means fully checked, never partly checked. An item with children
// shows Checked exactly when its own flag is set. CountCheckedItems counts only fully checked
// items.
TEST_P(FolderTreeCheckPropagation, GivesStatesCountsAndWalk) {
    for (const auto& [strName, bChecked] : GetParam().vecActions)
        m_tree.SetItemCheck(Item(strName), bChecked);
    EXPECT_EQ(States(), GetParam().strStates);

    std::vector<CFolderTreeItem*> vecChecked;
    for (CFolderTreeItem* p : PreOrder(m_tree)) {
        const CFolderTreeCheckInfo info = m_tree.GetItemCheckInfo(p);
        const bool bShownChecked = m_tree.GetItemCheckState(p) == ECheckState::Checked;
        EXPECT_EQ(m_tree.IsItemChecked(p), bShownChecked);
        if (info.ItemsBelow > 0) {
            EXPECT_EQ(info.OwnChecked, bShownChecked) << m_tree.GetItemText(p);
        }
        if (bShownChecked)
            vecChecked.push_back(p);
    }
    EXPECT_EQ(m_tree.CountCheckedItems(), vecChecked.size());

    // the run's walk: from the first top-level item on, each next checked item
    std::vector<CFolderTreeItem*> vecWalked;
    // NextCheckedItem starts after the item it is given, so the root never appears in the walk and
    // is removed from the expected list when checked.
    for (CFolderTreeItem* p = m_tree.NextCheckedItem(m_tree.GetRootItem()); p; p = m_tree.NextCheckedItem(p))
        vecWalked.push_back(p);
    if (!vecChecked.empty() && vecChecked.front() == m_tree.GetRootItem())
        vecChecked.erase(vecChecked.begin());
    EXPECT_EQ(vecWalked, vecChecked);
}

// Checking sets the flags of the item and everything below it. Unchecking clears the item's branch
// and the own flags of its ancestors, which then show partly checked while anything else below
// stays checked. A click that leaves the own flag as it was changes nothing. Checking the last
// unchecked item below a parent sets the parent's flag too.
INSTANTIATE_TEST_SUITE_P(Rows, FolderTreeCheckPropagation, ::testing::Values(
    CheckCase{"nothing_checked", {}, "root:U B:U B2:U B1:U A:U A1:U"},
    CheckCase{"root_checks_all", {{"root", true}}, "root:C B:C B2:C B1:C A:C A1:C"},
    CheckCase{"unchecked_leaf_makes_ancestors_partly", {{"root", true}, {"B1", false}},
              "root:P B:P B2:C B1:U A:C A1:C"},
    CheckCase{"rechecked_leaf_completes_ancestors", {{"root", true}, {"B1", false}, {"B1", true}},
              "root:C B:C B2:C B1:C A:C A1:C"},
    CheckCase{"click_on_partly_checked_checks_below", {{"root", true}, {"B1", false}, {"B", true}},
              "root:C B:C B2:C B1:C A:C A1:C"},
    CheckCase{"unchanged_own_flag_leaves_below_alone", {{"root", true}, {"B1", false}, {"B", false}},
              "root:P B:P B2:C B1:U A:C A1:C"},
    CheckCase{"unchecked_root_clears_all", {{"root", true}, {"root", false}}, "root:U B:U B2:U B1:U A:U A1:U"},
    CheckCase{"unchecked_parent_clears_its_branch", {{"root", true}, {"B", false}},
              "root:P B:U B2:U B1:U A:C A1:C"},
    CheckCase{"only_child_checked_checks_parent", {{"A1", true}}, "root:P B:U B2:U B1:U A:C A1:C"},
    CheckCase{"all_leaves_check_every_ancestor", {{"B1", true}, {"B2", true}, {"A1", true}},
              "root:C B:C B2:C B1:C A:C A1:C"},
    CheckCase{"checking_checked_parents_changes_nothing", {{"B1", true}, {"B2", true}, {"A1", true}, {"A", true}, {"B", true}},
              "root:C B:C B2:C B1:C A:C A1:C"},
    CheckCase{"leaf_toggled_back", {{"B2", true}, {"B2", false}}, "root:U B:U B2:U B1:U A:U A1:U"}),
    CaseName);

// ItemsBelow counts every descendant, and CheckedBelow only the fully checked ones, so partly
// checked B is left out of the root's 3.
TEST_F(FolderTreeChecks, CountsItemsBelowEachItem) {
    m_tree.SetItemCheck(Item("root"), true);
    m_tree.SetItemCheck(Item("B1"), false);
    const CFolderTreeCheckInfo root = m_tree.GetItemCheckInfo(Item("root"));
    EXPECT_FALSE(root.OwnChecked);
    EXPECT_EQ(root.ItemsBelow, 5u);
    EXPECT_EQ(root.CheckedBelow, 3u);  // B2, A, A1
    const CFolderTreeCheckInfo b = m_tree.GetItemCheckInfo(Item("B"));
    EXPECT_EQ(b.ItemsBelow, 2u);
    EXPECT_EQ(b.CheckedBelow, 1u);
    EXPECT_EQ(m_tree.GetItemCheckInfo(Item("A1")).ItemsBelow, 0u);
}

// A null item is ignored by SetItemCheck and is never checked. A1 is last in pre-order, so nothing
// follows it, and all six items stay checked after the null call.
TEST_F(FolderTreeChecks, NoItemIsNeverChecked) {
    m_tree.SetItemCheck(Item("root"), true);
    m_tree.SetItemCheck(nullptr, false);
    EXPECT_FALSE(m_tree.IsItemChecked(nullptr));
    EXPECT_EQ(m_tree.NextCheckedItem(nullptr), nullptr);
    EXPECT_EQ(m_tree.NextCheckedItem(Item("A1")), nullptr);  // the last item
    EXPECT_EQ(m_tree.CountCheckedItems(), 6u);
}

// Both outputs are replaced, not appended to. A null item gives the chain of the first top-level
// item alone, and an empty tree returns false with both outputs emptied.
TEST_F(FolderTreeChecks, TextChainRunsTopDown) {
    std::vector<std::string> vecTexts{"stale"};
    std::vector<CFolderTreeItem*> vecItems{nullptr};
    ASSERT_TRUE(m_tree.GetItemTextChain(Item("B1"), vecTexts, vecItems));
    EXPECT_EQ(vecTexts, (std::vector<std::string>{m_temp.Path(), "B", "B1"}));
    EXPECT_EQ(vecItems, (std::vector<CFolderTreeItem*>{Item("root"), Item("B"), Item("B1")}));

    ASSERT_TRUE(m_tree.GetItemTextChain(nullptr, vecTexts, vecItems));
    EXPECT_EQ(vecTexts, (std::vector<std::string>{m_temp.Path()}));
    EXPECT_EQ(vecItems, (std::vector<CFolderTreeItem*>{Item("root")}));

    m_tree.ClearTree();
    EXPECT_FALSE(m_tree.GetItemTextChain(nullptr, vecTexts, vecItems));
    EXPECT_TRUE(vecTexts.empty());
    EXPECT_TRUE(vecItems.empty());
}

// B1 has no child and no next sibling, so GetNextItem climbs to B's next sibling, A. A null item's
// path is empty.
TEST_F(FolderTreeChecks, NavigationFollowsTheTree) {
    EXPECT_EQ(m_tree.GetParentItem(Item("root")), nullptr);
    EXPECT_EQ(m_tree.GetParentItem(Item("B2")), Item("B"));
    EXPECT_EQ(m_tree.GetChildItem(Item("root")), Item("B"));
    EXPECT_EQ(m_tree.GetNextSiblingItem(Item("B")), Item("A"));
    EXPECT_EQ(m_tree.GetPrevSiblingItem(Item("A")), Item("B"));
    EXPECT_EQ(m_tree.GetPrevSiblingItem(Item("B")), nullptr);
    EXPECT_TRUE(m_tree.ItemHasChildren(Item("A")));
    EXPECT_FALSE(m_tree.ItemHasChildren(Item("A1")));
    EXPECT_EQ(m_tree.GetNextItem(Item("B1")), Item("A"));  // climbs to the parent's sibling
    EXPECT_EQ(m_tree.GetNextItem(Item("A1")), nullptr);
    EXPECT_EQ(m_tree.GetItemFolderPath(Item("B1")), m_temp.Path() + "/B/B1");
    EXPECT_EQ(m_tree.GetItemFolderPath(nullptr), "");
}

// A second fill appends its top-level item after the first instead of replacing the tree, giving 6
// + 2 items. X is the only item below pSecond, so checking X makes pSecond checked too, and the
// walk yields pSecond then X.
TEST_F(FolderTreeChecks, SecondFillAddsTopLevelItemAfterTheFirst) {
    CTempFolder other;
    other.Add("X/m.eml");
    CFolderTreeItem* pSecond = m_tree.FillFolderTree(other.Path());
    EXPECT_EQ(m_tree.GetRootItem(), Item("root"));
    EXPECT_EQ(m_tree.GetNextSiblingItem(Item("root")), pSecond);
    EXPECT_EQ(m_tree.GetNextItem(Item("A1")), pSecond);
    EXPECT_EQ(m_tree.GetItemCount(), 8u);

    CFolderTreeItem* pX = m_tree.GetChildItem(pSecond);
    m_tree.SetItemCheck(pX, true);
    EXPECT_EQ(m_tree.NextCheckedItem(m_tree.GetRootItem()), pSecond);
    EXPECT_EQ(m_tree.NextCheckedItem(pSecond), pX);
    EXPECT_EQ(m_tree.CountCheckedItems(), 2u);
    EXPECT_EQ(m_tree.GetItemFolderPath(pX), other.Path() + "/X");
}

// Refilling after ClearTree starts every new item unchecked; no check survives the clear.
TEST_F(FolderTreeChecks, ClearDropsItemsAndChecks) {
    m_tree.SetItemCheck(Item("root"), true);
    m_tree.ClearTree();
    EXPECT_EQ(m_tree.GetItemCount(), 0u);
    EXPECT_EQ(m_tree.GetRootItem(), nullptr);
    EXPECT_EQ(m_tree.CountCheckedItems(), 0u);
    CFolderTreeItem* pRoot = m_tree.FillFolderTree(m_temp.Path());
    EXPECT_EQ(m_tree.GetItemCount(), 6u);
    EXPECT_EQ(m_tree.CountCheckedItems(), 0u);
    EXPECT_FALSE(m_tree.IsItemChecked(pRoot));
}

// A null parent adds nothing, leaving the six items.
TEST_F(FolderTreeChecks, AddSubfolderItemsNeedsAParent) {
    m_tree.AddSubfolderItems(m_temp.Path(), nullptr);
    EXPECT_EQ(m_tree.GetItemCount(), 6u);
}

// A listener that rebuilds the tree from the events alone, as a widget would.
class CMirror : public CFolderTreeListener {
public:
    explicit CMirror(const CFolderTree& tree) : m_tree(tree) {}

    void OnTreeCleared() override {
        m_mapChildren.clear();
        m_mapStates.clear();
        ++m_nClears;
    }
    // A new item goes right after its previous sibling, or first when it has none, and starts
    // unchecked. Top-level items sit under the null key. The previous sibling must already have
    // been announced.
    void OnItemInserted(CFolderTreeItem* pItem) override {
        std::vector<CFolderTreeItem*>& vecSiblings = m_mapChildren[m_tree.GetParentItem(pItem)];
        CFolderTreeItem* pPrev = m_tree.GetPrevSiblingItem(pItem);
        auto it = vecSiblings.begin();
        if (pPrev)
            it = std::find(vecSiblings.begin(), vecSiblings.end(), pPrev) + 1;
        vecSiblings.insert(it, pItem);
        m_mapStates[pItem] = ECheckState::Unchecked;
    }
    void OnItemCheckChanged(CFolderTreeItem* pItem) override {
        m_mapStates[pItem] = m_tree.GetItemCheckState(pItem);
        m_vecChanged.push_back(pItem);
    }

    // the same lines as DumpTree, from the mirror's own structure
    std::string Dump(CFolderTreeItem* pParent = nullptr, int nDepth = 0) const {
        std::string strOut;
        const auto it = m_mapChildren.find(pParent);
        if (it == m_mapChildren.end())
            return strOut;
        for (CFolderTreeItem* p : it->second) {
            strOut += std::string(2 * nDepth, ' ') + (nDepth == 0 ? "<root>" : m_tree.GetItemText(p)) + " " +
                      std::to_string(m_tree.GetItemData(p)) + "\n";
            strOut += Dump(p, nDepth + 1);
        }
        return strOut;
    }
    // Every recorded state must equal the tree's, and the sizes must match, so no item went
    // unannounced.
    bool StatesMatch() const {
        for (const auto& [pItem, state] : m_mapStates) {
            if (m_tree.GetItemCheckState(pItem) != state)
                return false;
        }
        return m_mapStates.size() == m_tree.GetItemCount();
    }

    const CFolderTree& m_tree;
    std::map<CFolderTreeItem*, std::vector<CFolderTreeItem*>> m_mapChildren;
    std::map<CFolderTreeItem*, ECheckState> m_mapStates;
    std::vector<CFolderTreeItem*> m_vecChanged;
    // Number of OnTreeCleared events seen.
    int m_nClears = 0;
};

TEST(FolderTreeListener, MirrorFollowsFillChecksAndClear) {
    CTempFolder temp;
    temp.AddAll({"A/m.eml", "A/A1/m.eml", "B/m.eml", "B/B1/m.eml", "B/B2/m.eml", "C/D/E/m.eml"});
    CFolderTree tree;
    CMirror mirror(tree);
    tree.AddListener(&mirror);
    tree.FillFolderTree(temp.Path());
    EXPECT_EQ(mirror.Dump(), DumpTree(tree));
    EXPECT_TRUE(mirror.m_vecChanged.empty());

    CFolderTreeItem* pRoot = tree.GetRootItem();
    tree.SetItemCheck(pRoot, true);
    // Checking the root raises one change per item, the root first.
    EXPECT_EQ(mirror.m_vecChanged.size(), tree.GetItemCount());
    EXPECT_EQ(mirror.m_vecChanged.front(), pRoot);
    EXPECT_TRUE(mirror.StatesMatch());

    // B1: the leaf itself, then B and the root, nearest first
    CFolderTreeItem* pB = nullptr;
    for (CFolderTreeItem* p : PreOrder(tree))
        pB = tree.GetItemText(p) == "B" ? p : pB;
    CFolderTreeItem* pB1 = tree.GetNextSiblingItem(tree.GetChildItem(pB));
    ASSERT_EQ(tree.GetItemText(pB1), "B1");
    mirror.m_vecChanged.clear();
    tree.SetItemCheck(pB1, false);
    EXPECT_EQ(mirror.m_vecChanged, (std::vector<CFolderTreeItem*>{pB1, pB, pRoot}));
    EXPECT_TRUE(mirror.StatesMatch());

    mirror.m_vecChanged.clear();
    tree.SetItemCheck(pB, false);  // own flag already false: nothing changes
    EXPECT_TRUE(mirror.m_vecChanged.empty());

    // a new unchecked item below a checked one turns it and its ancestors partly checked
    tree.SetItemCheck(pRoot, true);
    tree.AddSubfolderItems(tree.GetItemFolderPath(pB), pB);
    EXPECT_EQ(mirror.Dump(), DumpTree(tree));
    EXPECT_EQ(tree.GetItemCheckState(pB), ECheckState::PartlyChecked);
    EXPECT_TRUE(mirror.StatesMatch());

    tree.ClearTree();
    EXPECT_EQ(mirror.m_nClears, 1);
    // The clear emptied the mirror's maps, so its dump is empty.
    EXPECT_EQ(mirror.Dump(), "");

    tree.RemoveListener(&mirror);
    // Once removed, the listener gets no events from the refill.
    tree.FillFolderTree(temp.Path());
    EXPECT_EQ(mirror.Dump(), "");
}

// The conversion reads check states on its own thread while the window's thread
// clicks: a reader must see each SetItemCheck either not at all or whole.
TEST(FolderTreeThreads, ReaderNeverSeesHalfAChange) {
    CTempFolder temp;
    for (int n = 0; n < 40; ++n)
        temp.AddAll({"F" + std::to_string(n) + "/m.eml", "F" + std::to_string(n) + "/sub/m.eml"});
    CFolderTree tree;
    CFolderTreeItem* pRoot = tree.FillFolderTree(temp.Path());
    const std::size_t nAll = tree.GetItemCount();
    // Forty folders, each with one subfolder, plus the root: 40 * 2 + 1 = 81.
    ASSERT_EQ(nAll, 81u);

    // the window's thread keeps clicking for as long as the reader reads
    constexpr int kReads = 5000;
    std::atomic<int> nReads{0};
    // Touched only by the reader thread and read after join, so it needs no atomic.
    int nTorn = 0;
    // Each click sets all 81 items alike, so any count strictly between 0 and 81 means a read
    // landed in the middle of one click.
    std::thread reader([&] {
        for (; nReads < kReads; ++nReads) {
            const std::size_t nChecked = tree.CountCheckedItems();
            if (nChecked != 0 && nChecked != nAll)
                ++nTorn;
        }
    });
    // nReads is atomic, so this loop sees the reader finish and stops. The clicks alternate,
    // moving the tree between all checked and none.
    for (bool bChecked = true; nReads < kReads; bChecked = !bChecked)
        tree.SetItemCheck(pRoot, bChecked);
    reader.join();
    EXPECT_EQ(nTorn, 0);
}

}  // namespace
