#pragma once
// Folders only their owner may enter, for files of our own under a base every user
// shares (the system temp folder), and their clearing: an entry is removed as a name,
// a symbolic link never followed, so nothing put there by another user can turn the
// clearing onto files outside the folder.

#include "platform/file_descriptor.h"

#include <string>

// True when nFolderFd is a real directory owned by this user and open to nobody else
// (no group or world bit).
[[nodiscard]] bool IsPrivateFolder(int nFolderFd);

// Makes the folder strPath with mode 0700, or takes the one already there when it is
// a real directory (not a link) owned by this user; a group or world bit on it is
// taken away through the opened folder, so that the change cannot land on something
// swapped in meanwhile. Returns the opened folder, or one that is not valid (errno
// tells why) when strPath is missing and cannot be made, or is a link, a file or a
// folder of another user.
[[nodiscard]] CFileDescriptor OpenPrivateFolder(const std::string& strPath);

// Makes a new folder named strPrefix + six random characters, mode 0700. Returns its
// path, or an empty string (errno tells why).
[[nodiscard]] std::string MakeUniquePrivateFolder(const std::string& strPrefix);

// Removes everything inside the folder open as nFolderFd, not the folder itself:
// sub-folders with their contents, and every other entry (file, link, FIFO...) as a
// name. What cannot be removed stays and the rest goes on. True when nothing failed.
bool ClearFolder(int nFolderFd);

// The same for the folder at strPath; false, with nothing removed, when strPath is not
// a real directory (a link to one included).
bool ClearFolder(const std::string& strPath);

// Clears the folder at strPath, then removes it. True when it is gone (also when it
// was gone before); false, with nothing removed, for a link.
bool RemoveFolderTree(const std::string& strPath);
