#include "platform/private_folder.h"

#include "platform/directory_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A trailing slash would make the kernel follow a link in spite of O_NOFOLLOW.
std::string WithoutTrailingSlash(std::string strPath)
{
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

CFileDescriptor OpenRealFolder(const std::string& strPath)
{
    return CFileDescriptor(::open(WithoutTrailingSlash(strPath).c_str(), kFolderFlags));
}

}  // namespace

bool IsPrivateFolder(int nFolderFd)
{
    struct stat info {};
    return ::fstat(nFolderFd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 077) == 0;
}

CFileDescriptor OpenPrivateFolder(const std::string& strPath)
{
    if (::mkdir(strPath.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    CFileDescriptor folder = OpenRealFolder(strPath);
    if (!folder.IsValid())
        return {};
    struct stat info {};
    if (::fstat(folder.Get(), &info) != 0)
        return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        errno = EPERM;
        return {};
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.Get(), info.st_mode & 0700) != 0)
        return {};
    return folder;
}

std::string MakeUniquePrivateFolder(const std::string& strPrefix)
{
    std::string strTemplate = strPrefix + "XXXXXX";
    if (::mkdtemp(strTemplate.data()) == nullptr)
        return {};
    return strTemplate;
}

bool ClearFolder(int nFolderFd)
{
    // A listing of its own: the caller's descriptor keeps its position and stays open.
    CDirectoryHandle folder = CDirectoryHandle::Adopt(CFileDescriptor(::fcntl(nFolderFd, F_DUPFD_CLOEXEC, 0)));
    if (!folder.IsValid())
        return false;
    ::rewinddir(folder.Get());
    // Names first: removing entries while reading the folder may skip some.
    std::vector<std::string> vecNames;
    bool bCleared = folder.ReadNames(vecNames);
    for (const std::string& strName : vecNames) {
        if (::unlinkat(nFolderFd, strName.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        // unlinkat gives EISDIR for a folder on Linux (EPERM elsewhere); a link to a
        // folder is a name and went above, so what opens here is a real folder.
        const CFileDescriptor child(::openat(nFolderFd, strName.c_str(), kFolderFlags));
        if (!child.IsValid()) {
            bCleared = false;
            continue;
        }
        if (!ClearFolder(child.Get()))
            bCleared = false;
        if (::unlinkat(nFolderFd, strName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            bCleared = false;
    }
    return bCleared;
}

bool ClearFolder(const std::string& strPath)
{
    const CFileDescriptor folder = OpenRealFolder(strPath);
    return folder.IsValid() && ClearFolder(folder.Get());
}

bool RemoveFolderTree(const std::string& strPath)
{
    const CFileDescriptor folder = OpenRealFolder(strPath);
    if (!folder.IsValid())
        return errno == ENOENT;
    const bool bCleared = ClearFolder(folder.Get());
    return (::rmdir(WithoutTrailingSlash(strPath).c_str()) == 0 || errno == ENOENT) && bCleared;
}
