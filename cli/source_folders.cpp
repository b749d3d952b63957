/*
 * Resolves command-line folder paths and turns "--only" names into check marks on an already
 * filled folder tree. CheckOnlyFolders first keeps each name inside SOURCE_DIR with
 * IsInsideSource, then finds its item with FindFolderItem, which builds the wanted path the same
 * way the tree builds item paths and compares them.
 */
#include "cli/source_folders.h"

#include "cli/cli_command.h"

#include "foldertree/folder_listing.h"
#include "foldertree/folder_tree.h"

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// The item of the folder SOURCE_DIR/strRelative; nullptr when the tree has none (the
// folder does not exist, or neither it nor any folder below it holds .eml files).
CFolderTreeItem* FindFolderItem(const CFolderTree& tree, CFolderTreeItem* pRoot, const std::string& strRelative)
{
    std::string strNormal = fs::path(strRelative).lexically_normal().string();
    // Both spellings of "." mean SOURCE_DIR itself; the empty name makes JoinFolderPath return the
    // root's own path.
    if (strNormal == "." || strNormal == "./")
        strNormal.clear();
    // Trimmed so that "a/b/" matches an item path without a trailing "/". Example: root "/mail"
    // and "a/./b/" normalize to "a/b/", giving "/mail/a/b".
    const std::string strWanted = TrimFolderPath(JoinFolderPath(tree.GetItemFolderPath(pRoot), strNormal));
    // Walks the items in pre-order from pRoot and compares full paths; the first item whose path
    // matches is returned.
    for (CFolderTreeItem* pItem = pRoot; pItem; pItem = tree.GetNextItem(pItem)) {
        if (tree.GetItemFolderPath(pItem) == strWanted)
            return pItem;
    }
    return nullptr;
}

// Rejects absolute names and names that climb out after normalizing: "a/../../x" becomes "../x"
// and is refused, while "a/.." becomes "." and is kept. An empty name has no first element and
// passes.
bool IsInsideSource(const std::string& strRelative)
{
    const fs::path path = fs::path(strRelative).lexically_normal();
    if (path.is_absolute())
        return false;
    const auto first = path.begin();
    return first == path.end() || *first != "..";
}

} // namespace

std::string AbsolutePath(const std::string& strPath)
{
    std::error_code error;
    fs::path path = fs::absolute(fs::path(strPath), error);
    // When the absolute form cannot be computed, the path is used as given, still normalized and
    // trimmed.
    if (error)
        path = fs::path(strPath);
    return TrimFolderPath(path.lexically_normal().string());
}

bool CheckOnlyFolders(CFolderTree& tree, CFolderTreeItem* pRoot, const std::vector<std::string>& vecOnly,
                      std::ostream& err)
{
    if (vecOnly.empty()) {
        // Checking the root checks every item below it.
        tree.SetItemCheck(pRoot, true);
        return true;
    }
    for (const std::string& strRelative : vecOnly) {
        // Stops at the first bad name; the folders named before it stay checked.
        CFolderTreeItem* pItem = IsInsideSource(strRelative) ? FindFolderItem(tree, pRoot, strRelative) : nullptr;
        if (!pItem) {
            PrintCliError(err, strRelative, "no folder of that name with .eml files in or below it in SOURCE_DIR");
            return false;
        }
        tree.SetItemCheck(pItem, true);
    }
    return true;
}
