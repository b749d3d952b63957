#include "temp_workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

struct CDirCloser {
    void operator()(DIR* pDir) const { ::closedir(pDir); }
};

struct CFdCloser {
    int m_nFd;
    ~CFdCloser()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
};

std::string WithoutTrailingSlash(std::string strPath)
{
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

std::string WithTrailingSlash(std::string strPath)
{
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    return strPath;
}

// True when strPath is a directory (not a symlink to one) owned by this user; a
// group or world bit on it is taken away, through the opened folder so that the
// change cannot land on something swapped in meanwhile.
bool IsPrivateFolder(const std::string& strPath)
{
    const CFdCloser folder{::open(strPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folder.m_nFd < 0)
        return false;
    struct stat info {};
    if (::fstat(folder.m_nFd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.m_nFd, 0700) != 0)
        return false;
    return true;
}

bool MakePrivateFolder(const std::string& strPath)
{
    if (::mkdir(strPath.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(strPath);
}

// Takes ownership of nFolderFd.
void DeleteContentsAt(int nFolderFd)
{
    std::unique_ptr<DIR, CDirCloser> pDir(::fdopendir(nFolderFd));
    if (!pDir) {
        ::close(nFolderFd);
        return;
    }
    const int nFd = ::dirfd(pDir.get());
    // Names first: removing entries while reading the stream may skip some.
    std::vector<std::string> names;
    while (const dirent* pEntry = ::readdir(pDir.get())) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..")
            names.push_back(strName);
    }
    for (const std::string& strName : names) {
        struct stat info {};
        if (::fstatat(nFd, strName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int nChildFd =
                ::openat(nFd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (nChildFd >= 0)
                DeleteContentsAt(nChildFd);
            ::unlinkat(nFd, strName.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(nFd, strName.c_str(), 0);
        }
    }
}

}  // namespace

std::string CTempWorkspace::GetWorkspacePath(const std::string& strBase)
{
    const std::string strBaseFolder = WithTrailingSlash(strBase);
    const std::string strUsual = strBaseFolder + kFolderName;
    if (MakePrivateFolder(strUsual))
        return WithTrailingSlash(strUsual);

    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_strPrivateBase == strBaseFolder && !m_strPrivatePath.empty()
        && MakePrivateFolder(m_strPrivatePath))
        return WithTrailingSlash(m_strPrivatePath);
    std::string strTemplate = strUsual + ".XXXXXX";
    if (::mkdtemp(strTemplate.data()) == nullptr)
        return {};
    m_strPrivateBase = strBaseFolder;
    m_strPrivatePath = strTemplate;
    return WithTrailingSlash(strTemplate);
}

void CTempWorkspace::ClearWorkspace(const std::string& strBase)
{
    const std::string strPath = GetWorkspacePath(strBase);
    if (strPath.empty())
        return;
    DeleteFolderContents(strPath);
    ::rmdir(WithoutTrailingSlash(strPath).c_str());
}

void CTempWorkspace::DeleteFolderContents(const std::string& strFolder)
{
    // A trailing slash would make the kernel follow a symlink in spite of O_NOFOLLOW.
    const std::string strPath = WithoutTrailingSlash(strFolder);
    const int nFd = ::open(strPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nFd >= 0)
        DeleteContentsAt(nFd);
}
