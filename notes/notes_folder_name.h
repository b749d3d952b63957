#pragma once

#include <string>
#include <vector>

// Notes shows "\" in a folder name as nesting: "Archive\Inbox\2015" is the folder 2015
// inside Inbox inside Archive.
inline constexpr char16_t kNotesFolderSeparator = u'\\';

// Stands for a "\" inside one source folder's own name (a Linux folder may be called
// "a\b"), so that such a name stays one Notes folder level instead of two. U+FF3C
// FULLWIDTH REVERSE SOLIDUS looks like the original and is practically never used in a
// real folder name.
inline constexpr char16_t kBackslashInFolderName = u'\uFF3C';

// The Notes folder name of a folder-tree item from its text chain, top item first
// (CFolderTree::GetItemTextChain): native path bytes, read as UTF-8 (a byte that is not
// UTF-8 becomes U+FFFD). The top item's text is the source root path; from it only what
// follows the last "/" is kept (trailing "/" ignored), so "/home/ann/Mail/Archive" gives
// "Archive". Every other text is a folder's own name. The components are joined with
// kNotesFolderSeparator; each "\" inside a component becomes kBackslashInFolderName.
//
// A root "/" contributes an empty component: the top item alone then gets an empty
// name (the caller skips it), and the names below it start at the root's children
// ("/" > "Inbox" > "2015" gives "Inbox\2015"), never with a leading "\".
// An empty chain gives an empty name.
[[nodiscard]] std::u16string BuildNotesFolderName(const std::vector<std::string>& textChain);
