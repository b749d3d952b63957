#include "folder_listing.h"

#include "folder_listing_p.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

struct CDirCloser {
    void operator()(DIR* pDir) const { closedir(pDir); }
};
using CDirHandle = std::unique_ptr<DIR, CDirCloser>;

CDirHandle OpenFolder(const std::string& strFolderPath) {
    return CDirHandle(opendir(strFolderPath.c_str()));
}

// readdir gives nullptr both at the end and on a failure; only errno tells them apart.
const dirent* ReadEntry(DIR* pDir, bool& bFailed) {
    errno = 0;
    const dirent* pEntry = readdir(pDir);
    if (!pEntry && errno != 0)
        bFailed = true;
    return pEntry;
}

bool IsDotOrDotDot(const char* szName) {
    return szName[0] == '.' && (szName[1] == '\0' || (szName[1] == '.' && szName[2] == '\0'));
}

// The entry's status with symbolic links followed; false for a dangling link or
// an entry that vanished since the listing.
bool StatEntry(DIR* pDir, const char* szName, struct stat& st) {
    return fstatat(dirfd(pDir), szName, &st, 0) == 0;
}

// d_type saves a stat for most entries; links and file systems that do not fill
// it in need one.
bool IsRegularFileEntry(DIR* pDir, const dirent& entry) {
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return StatEntry(pDir, entry.d_name, st) && S_ISREG(st.st_mode);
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

bool IsEmlFileEntry(DIR* pDir, const dirent& entry) {
    return IsEmlFileName(entry.d_name) && IsRegularFileEntry(pDir, entry);
}

int FolderHasEmlFiles(const std::string& strFolderPath, const std::string& strName) {
    const CDirHandle pDir = OpenFolder(JoinFolderPath(strFolderPath, strName));
    if (!pDir)
        return 0;
    bool bFailed = false;
    while (const dirent* pEntry = ReadEntry(pDir.get(), bFailed)) {
        if (IsEmlFileEntry(pDir.get(), *pEntry))
            return 1;
    }
    return 0;
}

bool ListEmlFiles(const std::string& strFolderPath, std::vector<std::string>& vecNames, int* pnError) {
    vecNames.clear();
    int nError = 0;
    int& nSetError = pnError ? *pnError : nError;
    nSetError = 0;
    const CDirHandle pDir = OpenFolder(strFolderPath);
    if (!pDir) {
        nSetError = errno;
        return false;
    }
    bool bFailed = false;
    while (const dirent* pEntry = ReadEntry(pDir.get(), bFailed)) {
        if (IsEmlFileEntry(pDir.get(), *pEntry))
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
                       std::vector<CSubfolderEntry>& vecFolders) {
    vecFolders.clear();
    bHasEmlFiles = false;
    const CDirHandle pDir = OpenFolder(strFolderPath);
    if (!pDir)
        return false;
    bool bFailed = false;
    while (const dirent* pEntry = ReadEntry(pDir.get(), bFailed)) {
        if (IsDotOrDotDot(pEntry->d_name))
            continue;
        if (!bHasEmlFiles && IsEmlFileEntry(pDir.get(), *pEntry)) {
            bHasEmlFiles = true;
            continue;
        }
        if (pEntry->d_type != DT_DIR && pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
            continue;
        struct stat st {};
        if (!StatEntry(pDir.get(), pEntry->d_name, st) || !S_ISDIR(st.st_mode))
            continue;
        vecFolders.push_back(CSubfolderEntry{pEntry->d_name, CFolderIdentity{st.st_dev, st.st_ino}});
    }
    if (bFailed) {
        vecFolders.clear();
        return false;
    }
    std::sort(vecFolders.begin(), vecFolders.end(),
              [](const CSubfolderEntry& a, const CSubfolderEntry& b) { return a.m_strName < b.m_strName; });
    return true;
}
