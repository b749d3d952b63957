#include "temp_workspace.h"

#include "platform/private_folder.h"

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

void CTempWorkspace::DeleteFolderContents(const std::string& strFolder)
{
    (void)ClearFolder(strFolder);
}
