#include "temp_workspace.h"

#include "platform/private_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <vector>

namespace {

std::string WithTrailingSlash(std::string strPath)
{
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    return strPath;
}

bool MakePrivateFolder(const std::string& strPath)
{
    return OpenPrivateFolder(strPath).IsValid();
}

}  // namespace

std::string CTempWorkspace::GetWorkspacePath(const std::string& strBase)
{
    const std::string strBaseFolder = WithTrailingSlash(strBase);
    const std::string strUsual = strBaseFolder + kFolderName;
    if (MakePrivateFolder(strUsual))
        return WithTrailingSlash(strUsual);

    const std::lock_guard<std::mutex> lock(m_mtxWorkspace);
    if (m_strPrivateBase == strBaseFolder && !m_strPrivatePath.empty()
        && MakePrivateFolder(m_strPrivatePath))
        return WithTrailingSlash(m_strPrivatePath);
    std::string strPrivate = MakeUniquePrivateFolder(strUsual + ".");
    if (strPrivate.empty())
        return {};
    m_strPrivateBase = strBaseFolder;
    m_strPrivatePath = strPrivate;
    return WithTrailingSlash(strPrivate);
}

void CTempWorkspace::ClearWorkspace(const std::string& strBase)
{
    const std::string strPath = GetWorkspacePath(strBase);
    if (!strPath.empty())
        (void)RemoveFolderTree(strPath);
}

void CTempWorkspace::ClearLeftoverWorkspaces(const std::string& strBase)
{
    const std::string strBaseFolder = WithTrailingSlash(strBase);
    const std::string strPrefix = std::string(kFolderName) + '.';
    const std::unique_ptr<DIR, int (*)(DIR*)> pDir(::opendir(strBaseFolder.c_str()), &::closedir);
    if (!pDir)
        return;
    std::vector<std::string> vecLeftovers;
    while (const dirent* pEntry = ::readdir(pDir.get())) {
        const std::string_view name(pEntry->d_name);
        if (name.size() <= strPrefix.size() || name.substr(0, strPrefix.size()) != strPrefix)
            continue;
        const std::string strPath = strBaseFolder + std::string(name);
        struct stat info {};
        if (::lstat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            vecLeftovers.push_back(strPath);
    }
    const std::lock_guard<std::mutex> lock(m_mtxWorkspace);
    for (const std::string& strPath : vecLeftovers)
        if (strPath != m_strPrivatePath && WithTrailingSlash(strPath) != m_strOpenedCopiesPath)
            (void)RemoveFolderTree(strPath);
}

std::string CTempWorkspace::GetOpenedCopiesPath(const std::string& strBase)
{
    const std::lock_guard<std::mutex> lock(m_mtxWorkspace);
    if (!m_strOpenedCopiesPath.empty() && MakePrivateFolder(m_strOpenedCopiesPath))
        return m_strOpenedCopiesPath;
    // A name of the leftovers' pattern: a run killed with copies open leaves them to
    // the next start's clearing.
    const std::string strFolder = MakeUniquePrivateFolder(WithTrailingSlash(strBase) + kFolderName + ".opened.");
    m_strOpenedCopiesPath = strFolder.empty() ? std::string() : WithTrailingSlash(strFolder);
    return m_strOpenedCopiesPath;
}

void CTempWorkspace::RemoveOpenedCopies()
{
    const std::lock_guard<std::mutex> lock(m_mtxWorkspace);
    if (!m_strOpenedCopiesPath.empty())
        (void)RemoveFolderTree(m_strOpenedCopiesPath);
    m_strOpenedCopiesPath.clear();
}

void CTempWorkspace::DeleteFolderContents(const std::string& strFolder)
{
    (void)ClearFolder(strFolder);
}
