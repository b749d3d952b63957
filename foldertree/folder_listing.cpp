#include "folder_listing.h"

#include "folder_listing_p.h"

#include "platform/directory_handle.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

// The entry's status with symbolic links followed; false for a dangling link or
// an entry that vanished since the listing.
bool StatEntry(const CDirectoryHandle& folder, const char* szName, struct stat& st) {
    return fstatat(folder.Fd(), szName, &st, 0) == 0;
}

// d_type saves a stat for most entries; links and file systems that do not fill
// it in need one.
bool IsRegularFileEntry(const CDirectoryHandle& folder, const dirent& entry) {
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return StatEntry(folder, entry.d_name, st) && S_ISREG(st.st_mode);
}

char LowerAscii(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

}  // namespace

bool IsEmlFileName(std::string_view strName) {
    constexpr std::string_view kSuffix = ".eml";
    if (strName.size() < kSuffix.size())
        return false;
    const std::string_view strTail = strName.substr(strName.size() - kSuffix.size());
    return std::equal(strTail.begin(), strTail.end(), kSuffix.begin(),
                      [](char a, char b) { return LowerAscii(a) == b; });
}

std::string JoinFolderPath(std::string_view strFolder, std::string_view strName) {
    if (strName.empty())
        return std::string(strFolder);
    if (strFolder.empty())
        return std::string(strName);
    std::string strPath(strFolder);
    if (strPath.back() != '/')
        strPath += '/';
    strPath += strName;
    return strPath;
}

std::string TrimFolderPath(std::string_view strFolderPath) {
    const auto nLast = strFolderPath.find_last_not_of('/');
    if (nLast == std::string_view::npos)
        return strFolderPath.empty() ? std::string() : std::string("/");
    return std::string(strFolderPath.substr(0, nLast + 1));
}

namespace {

bool IsEmlFileEntry(const CDirectoryHandle& folder, const dirent& entry) {
    return IsEmlFileName(entry.d_name) && IsRegularFileEntry(folder, entry);
}

}  // namespace

int FolderHasEmlFiles(const std::string& strFolderPath, const std::string& strName) {
    CDirectoryHandle folder = CDirectoryHandle::Open(JoinFolderPath(strFolderPath, strName));
    if (!folder.IsValid())
        return 0;
    bool bFailed = false;
    while (const dirent* pEntry = folder.ReadEntry(bFailed)) {
        if (IsEmlFileEntry(folder, *pEntry))
            return 1;
    }
    return 0;
}

bool ListEmlFiles(const std::string& strFolderPath, std::vector<std::string>& vecNames, int* pnError) {
    vecNames.clear();
    int nError = 0;
    int& nSetError = pnError ? *pnError : nError;
    nSetError = 0;
    CDirectoryHandle folder = CDirectoryHandle::Open(strFolderPath);
    if (!folder.IsValid()) {
        nSetError = errno;
        return false;
    }
    bool bFailed = false;
    while (const dirent* pEntry = folder.ReadEntry(bFailed)) {
        if (IsEmlFileEntry(folder, *pEntry))
            vecNames.emplace_back(pEntry->d_name);
    }
    if (bFailed) {
        nSetError = errno;
        vecNames.clear();
        return false;
    }
    std::sort(vecNames.begin(), vecNames.end());
    return true;
}

bool GetFolderIdentity(const std::string& strFolderPath, CFolderIdentity& identity) {
    struct stat st {};
    if (stat(strFolderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    identity = CFolderIdentity{st.st_dev, st.st_ino};
    return true;
}

bool ListSubfolders(const std::string& strFolderPath, std::vector<CSubfolderEntry>& vecFolders) {
    bool bHasEmlFiles = false;
    return ListFolderEntries(strFolderPath, bHasEmlFiles, vecFolders);
}

bool ListFolderEntries(const std::string& strFolderPath, bool& bHasEmlFiles,
                       std::vector<CSubfolderEntry>& vecFolders, int64_t* pnSkippedFiles) {
    vecFolders.clear();
    bHasEmlFiles = false;
    int64_t nSkipped = 0;
    if (pnSkippedFiles)
        *pnSkippedFiles = 0;
    CDirectoryHandle folder = CDirectoryHandle::Open(strFolderPath);
    if (!folder.IsValid())
        return false;
    bool bFailed = false;
    while (const dirent* pEntry = folder.ReadEntry(bFailed)) {
        if (IsDotOrDotDot(pEntry->d_name))
            continue;
        // a regular file is a message or left out by its name, never a folder
        const auto takeFile = [&](const char* szName) {
            if (IsEmlFileName(szName))
                bHasEmlFiles = true;
            else
                ++nSkipped;
        };
        if (pEntry->d_type == DT_REG) {
            takeFile(pEntry->d_name);
            continue;
        }
        if (pEntry->d_type != DT_DIR && pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
            continue;
        struct stat st {};
        if (!StatEntry(folder, pEntry->d_name, st))
            continue;
        if (S_ISREG(st.st_mode)) {
            takeFile(pEntry->d_name);
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            continue;
        vecFolders.push_back(CSubfolderEntry{pEntry->d_name, CFolderIdentity{st.st_dev, st.st_ino}});
    }
    if (bFailed) {
        vecFolders.clear();
        bHasEmlFiles = false;
        return false;
    }
    if (pnSkippedFiles)
        *pnSkippedFiles = nSkipped;
    std::sort(vecFolders.begin(), vecFolders.end(),
              [](const CSubfolderEntry& a, const CSubfolderEntry& b) { return a.Name < b.Name; });
    return true;
}
