// Folder listing for the fill of the folder tree only; no other layer includes it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foldertree/folder_listing.h"

// Device and inode of a folder: two paths that reach one folder (through a
// symbolic link, a bind mount) give the same identity.
struct CFolderIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    auto operator<=>(const CFolderIdentity&) const = default;
};

struct CSubfolderEntry {
    std::string Name;
    CFolderIdentity Identity;
    bool Mailbox = false;  // a mailbox file (mailbox_file.h): a folder of its messages
};

// The identity of the folder at strFolderPath (symbolic links followed); false
// when it cannot be found or is no folder.
[[nodiscard]] bool GetFolderIdentity(const std::string& strFolderPath, CFolderIdentity& identity);

// The folders directly inside strFolderPath, hidden ones included, "." and ".."
// left out, sorted by their names' bytes. An entry that is a symbolic link to a
// folder is listed as a folder, and so is a mailbox file that is no message file. Returns false, with vecFolders empty, when the
// folder cannot be listed.
[[nodiscard]] bool ListSubfolders(const std::string& strFolderPath, std::vector<CSubfolderEntry>& vecFolders);

// One pass over the folder for the fill: whether it directly holds a message file,
// its sub-folders as ListSubfolders gives them and, in *pnSkippedFiles when given,
// how many regular files (or links to them) it holds that are neither message files
// by their names nor mailbox files. False, with the results empty, when the folder cannot be listed (also
// when reading it fails halfway).
[[nodiscard]] bool ListFolderEntries(const std::string& strFolderPath, bool& bHasEmlFiles,
                                     std::vector<CSubfolderEntry>& vecFolders, int64_t* pnSkippedFiles = nullptr,
                                     EMessageFileRule rule = EMessageFileRule::EmlName);
