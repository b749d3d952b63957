#include "notes/attachment_temp_dir.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives up finding a free file name after this many taken ones: in a folder only we
// can write to, even one taken name means something else is wrong.
constexpr int kMaxNameAttempts = 100;

std::string DescribeErrno(int nError)
{
    return std::generic_category().message(nError);
}

std::string GetTempBase()
{
    const char* pszTmpDir = std::getenv("TMPDIR");
    std::string strBase = (pszTmpDir != nullptr && pszTmpDir[0] == '/') ? pszTmpDir : "/tmp";
    while (strBase.size() > 1 && strBase.back() == '/')
        strBase.pop_back();
    return strBase;
}

struct CDirCloser
{
    void operator()(DIR* pDir) const { closedir(pDir); }
};

// Writes all bytes, going on after short writes and interruptions.
bool WriteAll(int nFd, std::string_view bytes, int& nError)
{
    // One write moves at most this much; Linux caps a write below 2 GiB anyway.
    constexpr size_t kMaxChunk = size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t nWritten = write(nFd, bytes.data(), std::min(bytes.size(), kMaxChunk));
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            nError = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(nWritten));
    }
    return true;
}

constexpr std::string_view kFolderPrefix = "orvane-attachments-";

// The names in a folder, "." and ".." left out. Collected before anything is removed:
// removing entries while reading the folder may skip some.
std::vector<std::string> ListEntryNames(int nDirFd)
{
    std::vector<std::string> names;
    const int nListFd = dup(nDirFd);
    if (nListFd < 0)
        return names;
    std::unique_ptr<DIR, CDirCloser> pDir(fdopendir(nListFd));
    if (pDir == nullptr) {
        close(nListFd);
        return names;
    }
    rewinddir(pDir.get());
    while (const dirent* pEntry = readdir(pDir.get())) {
        const std::string_view strName = pEntry->d_name;
        if (strName != "." && strName != "..")
            names.emplace_back(strName);
    }
    return names;
}

// Removes what a folder of ours may hold: files and links as names (never followed),
// sub-folders only when empty.
void RemoveEntries(int nDirFd)
{
    for (const std::string& strName : ListEntryNames(nDirFd)) {
        if (unlinkat(nDirFd, strName.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
            unlinkat(nDirFd, strName.c_str(), AT_REMOVEDIR);
    }
}

// A folder of ours: a real folder (not a link), owned by us, open to nobody else.
bool IsPrivateFolderOfOurs(int nFd)
{
    struct stat st {};
    return fstat(nFd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

// Folders of killed runs: each run holds a lock on its folder while it lives, so a
// folder of ours that can be locked has no run left to use it.
void RemoveLeftoverFolders(const std::string& strBase)
{
    const int nBaseFd = open(strBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nBaseFd < 0)
        return;
    for (const std::string& strName : ListEntryNames(nBaseFd)) {
        if (strName.compare(0, kFolderPrefix.size(), kFolderPrefix) != 0)
            continue;
        const int nFd = openat(nBaseFd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (nFd < 0)
            continue;
        if (IsPrivateFolderOfOurs(nFd) && flock(nFd, LOCK_EX | LOCK_NB) == 0) {
            RemoveEntries(nFd);
            unlinkat(nBaseFd, strName.c_str(), AT_REMOVEDIR);
        }
        close(nFd);
    }
    close(nBaseFd);
}

}  // namespace

CAttachmentTempFile::CAttachmentTempFile(CAttachmentTempFile&& other) noexcept
    : m_strPath(std::move(other.m_strPath)), m_nSize(other.m_nSize)
{
    other.m_strPath.clear();
}

CAttachmentTempFile& CAttachmentTempFile::operator=(CAttachmentTempFile&& other) noexcept
{
    if (this != &other) {
        (void)Delete();
        m_strPath = std::move(other.m_strPath);
        m_nSize = other.m_nSize;
        other.m_strPath.clear();
    }
    return *this;
}

CAttachmentTempFile::~CAttachmentTempFile()
{
    (void)Delete();
}

bool CAttachmentTempFile::Delete()
{
    if (m_strPath.empty())
        return true;
    if (unlink(m_strPath.c_str()) != 0 && errno != ENOENT)
        return false;
    m_strPath.clear();
    return true;
}

CAttachmentTempDir::~CAttachmentTempDir()
{
    Remove();
}

bool CAttachmentTempDir::Create(std::string& strError)
{
    if (IsCreated())
        return true;
    const std::string strBase = GetTempBase();
    RemoveLeftoverFolders(strBase);
    std::string strTemplate = strBase + "/" + std::string(kFolderPrefix) + "XXXXXX";
    if (mkdtemp(strTemplate.data()) == nullptr) {
        strError = "Could not create a private folder for attachments in " + strBase + ": " + DescribeErrno(errno);
        return false;
    }
    const int nFd = open(strTemplate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // the lock tells a later run that this folder is in use (see RemoveLeftoverFolders)
    if (nFd < 0 || !IsPrivateFolderOfOurs(nFd) || flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        // mkdtemp promised a folder of ours with mode 0700; anything else is not used
        strError = "The private folder for attachments " + strTemplate + " is not private";
        if (nFd >= 0)
            close(nFd);
        rmdir(strTemplate.c_str());
        return false;
    }
    m_strPath = std::move(strTemplate);
    m_nDirFd = nFd;
    m_nFileCounter = 0;
    return true;
}

std::optional<CAttachmentTempFile> CAttachmentTempDir::WriteFile(std::string_view bytes, std::string& strError)
{
    if (!IsCreated()) {
        strError = "The private folder for attachments has not been created";
        return std::nullopt;
    }
    for (int nAttempt = 0; nAttempt < kMaxNameAttempts; ++nAttempt) {
        const std::string strName = std::to_string(++m_nFileCounter);
        const int nFd = openat(m_nDirFd, strName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nFd < 0 && errno == EEXIST)
            continue;
        const std::string strPath = m_strPath + "/" + strName;
        if (nFd < 0) {
            strError = "Could not create the attachment file " + strPath + ": " + DescribeErrno(errno);
            return std::nullopt;
        }
        int nError = 0;
        const bool bWritten = WriteAll(nFd, bytes, nError);
        if (close(nFd) != 0 && bWritten)
            nError = errno;
        if (!bWritten || nError != 0) {
            strError = "Could not write the attachment file " + strPath + ": " + DescribeErrno(nError);
            unlinkat(m_nDirFd, strName.c_str(), 0);
            return std::nullopt;
        }
        return CAttachmentTempFile(strPath, static_cast<int64_t>(bytes.size()));
    }
    strError = "Could not find a free file name in the private folder for attachments " + m_strPath;
    return std::nullopt;
}

bool CAttachmentTempDir::Remove()
{
    if (!IsCreated())
        return true;
    RemoveEntries(m_nDirFd);
    close(m_nDirFd);
    m_nDirFd = -1;
    const bool bRemoved = rmdir(m_strPath.c_str()) == 0 || errno == ENOENT;
    if (!bRemoved) {
        // Keep hold of the folder so a later Remove can try again.
        m_nDirFd = open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_nDirFd >= 0)
            return false;
    }
    m_strPath.clear();
    return bRemoved;
}
