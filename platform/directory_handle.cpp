#include "platform/directory_handle.h"

#include <cerrno>

CDirectoryHandle CDirectoryHandle::Open(const std::string& strPath)
{
    CDirectoryHandle handle;
    handle.m_pDir.reset(::opendir(strPath.c_str()));
    return handle;
}

CDirectoryHandle CDirectoryHandle::Adopt(CFileDescriptor folder)
{
    CDirectoryHandle handle;
    if (!folder.IsValid())
        return handle;
    handle.m_pDir.reset(::fdopendir(folder.Get()));
    // the stream owns the descriptor from here on; without a stream it stays ours
    if (handle.m_pDir)
        (void)folder.Release();
    return handle;
}

int CDirectoryHandle::Fd() const
{
    return m_pDir ? ::dirfd(m_pDir.get()) : -1;
}

const dirent* CDirectoryHandle::ReadEntry(bool& bFailed)
{
    if (!m_pDir) {
        bFailed = true;
        return nullptr;
    }
    // readdir returns null both at the end and on a failure; only errno tells them apart
    errno = 0;
    const dirent* pEntry = ::readdir(m_pDir.get());
    if (!pEntry && errno != 0)
        bFailed = true;
    return pEntry;
}

bool CDirectoryHandle::ReadNames(std::vector<std::string>& vecNames)
{
    bool bFailed = false;
    while (const dirent* pEntry = ReadEntry(bFailed)) {
        if (!IsDotOrDotDot(pEntry->d_name))
            vecNames.emplace_back(pEntry->d_name);
    }
    return !bFailed;
}

bool IsDotOrDotDot(const char* szName)
{
    return szName[0] == '.' && (szName[1] == '\0' || (szName[1] == '.' && szName[2] == '\0'));
}
