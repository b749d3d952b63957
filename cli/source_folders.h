// The folders of SOURCE_DIR a command works on: the tree filled as the desktop program
// fills it, and its check boxes set from "--only" arguments.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CFolderTree;
struct CFolderTreeItem;

// The path made absolute (not following links) and written plainly: "." and ".."
// steps resolved, trailing "/" gone.
[[nodiscard]] std::string AbsolutePath(const std::string& strPath);

// Checks every item of the tree under pRoot when vecOnly is empty, else the items of
// the folders SOURCE_DIR/name it names (each with everything below it, as a check box
// would). A name outside SOURCE_DIR, or of a folder the tree has no item for, is an
// error: a line on err naming it, and false.
[[nodiscard]] bool CheckOnlyFolders(CFolderTree& tree, CFolderTreeItem* pRoot, const std::vector<std::string>& vecOnly,
                                    std::ostream& err);
