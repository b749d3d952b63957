#include "notes/attachment_temp_dir.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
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
    std::string strTemplate = strBase + "/orvane-attachments-XXXXXX";
    if (mkdtemp(strTemplate.data()) == nullptr) {
        strError = "Could not create a private folder for attachments in " + strBase + ": " + DescribeErrno(errno);
        return false;
    }
    const int nFd = open(strTemplate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (nFd < 0 || fstat(nFd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 0077) != 0) {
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
    // Collect the names first: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    const int nListFd = dup(m_nDirFd);
    if (nListFd >= 0) {
        std::unique_ptr<DIR, CDirCloser> pDir(fdopendir(nListFd));
        if (pDir == nullptr)
            close(nListFd);
        else {
            rewinddir(pDir.get());
            while (const dirent* pEntry = readdir(pDir.get())) {
                const std::string_view strName = pEntry->d_name;
                if (strName != "." && strName != "..")
                    names.emplace_back(strName);
            }
        }
    }
    for (const std::string& strName : names) {
        // unlinkat removes a symlink itself; a sub-folder only goes when it is empty
        if (unlinkat(m_nDirFd, strName.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
            unlinkat(m_nDirFd, strName.c_str(), AT_REMOVEDIR);
    }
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
