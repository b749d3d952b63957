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

// Folder names on Linux are bytes, and not every name is UTF-8 ("caf\xE9" written by a
// Latin-1 system). Each byte that is not part of a well-formed UTF-8 character becomes
// U+FF05 FULLWIDTH PERCENT SIGN and its two hex digits ("caf％E9"), so two folders that
// differ only in such bytes keep two Notes folders, and the name still reads. A
// U+FF05 or U+FF3C that a name really holds gets a U+FF05 before it, so no name can
// pass for an escape: the Notes name gives back the folder name's bytes.
inline constexpr char16_t kFolderNameEscape = u'\uFF05';

// The Notes folder name of a folder-tree item from its text chain, top item first
// (CFolderTree::GetItemTextChain): native path bytes, read as UTF-8 with the escapes
// above. The top item's text is the source root path; from it only what
// follows the last "/" is kept (trailing "/" ignored), so "/home/ann/Mail/Archive" gives
// "Archive". Every other text is a folder's own name. The components are joined with
// kNotesFolderSeparator; each "\" inside a component becomes kBackslashInFolderName.
//
// A root "/" contributes an empty component: the top item alone then gets an empty
// name (the caller skips it), and the names below it start at the root's children
// ("/" > "Inbox" > "2015" gives "Inbox\2015"), never with a leading "\".
// An empty chain gives an empty name.
[[nodiscard]] std::u16string BuildNotesFolderName(const std::vector<std::string>& textChain);
