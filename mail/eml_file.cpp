#include "mail/eml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_nFd(fd) {}
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    int Get() const { return m_nFd; }

private:
    int m_nFd;
};

// Allocation that reports failure instead of throwing: a huge message must not end the
// program.
std::unique_ptr<char[]> AllocateBuffer(int64_t nSize)
{
    try {
        return std::make_unique_for_overwrite<char[]>(static_cast<size_t>(nSize));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EmlReadStatus Fail(EmlReadStatus status, std::string* pError, const char* pReason = nullptr)
{
    if (pError)
        *pError = pReason ? pReason : DescribeEmlReadStatus(status);
    return status;
}

// The line-end rule on the first nLength bytes of pBytes; out takes pOwned when the
// bytes stay as they are.
EmlReadStatus ApplyLineEndRule(std::unique_ptr<char[]> pOwned, const char* pBytes, int64_t nLength,
                               CEmlBuffer& out)
{
    const char* pEnd = pBytes + nLength;
    const char* pNul = static_cast<const char*>(std::memchr(pBytes, '\0', static_cast<size_t>(nLength)));
    const char* pScanEnd = pNul ? pNul : pEnd;
    bool bHasCrLf = false;
    for (const char* p = pBytes; p + 1 < pScanEnd; ++p) {
        p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(pScanEnd - p - 1)));
        if (!p)
            break;
        if (p[1] == '\n') {
            bHasCrLf = true;
            break;
        }
    }

    int64_t nBareLf = 0;
    if (!bHasCrLf) {
        for (const char* p = pBytes; p < pEnd; ++p) {
            if (*p == '\n' && (p == pBytes || p[-1] != '\r'))
                ++nBareLf;
        }
    }

    if (nBareLf == 0) {
        if (!pOwned) {
            pOwned = AllocateBuffer(nLength + 1);
            if (!pOwned)
                return EmlReadStatus::TooLarge;
            std::memcpy(pOwned.get(), pBytes, static_cast<size_t>(nLength));
        }
        pOwned[nLength] = '\0';
        out.pData = std::move(pOwned);
        out.nLength = nLength;
        return EmlReadStatus::Ok;
    }

    const int64_t nNewLength = nLength + nBareLf;
    std::unique_ptr<char[]> pNew = AllocateBuffer(nNewLength + 1);
    if (!pNew)
        return EmlReadStatus::TooLarge;
    char* pOut = pNew.get();
    for (const char* p = pBytes; p < pEnd; ++p) {
        if (*p == '\n' && (p == pBytes || p[-1] != '\r'))
            *pOut++ = '\r';
        *pOut++ = *p;
    }
    *pOut = '\0';
    out.pData = std::move(pNew);
    out.nLength = nNewLength;
    return EmlReadStatus::Ok;
}

} // namespace

const char* DescribeEmlReadStatus(EmlReadStatus status)
{
    switch (status) {
    case EmlReadStatus::Ok:
        return "read";
    case EmlReadStatus::NotFound:
        return "no such file";
    case EmlReadStatus::IsDirectory:
        return "is a directory";
    case EmlReadStatus::NotRegularFile:
        return "not a regular file";
    case EmlReadStatus::Unreadable:
        return "cannot be read";
    case EmlReadStatus::TooLarge:
        return "too large to read";
    }
    return "cannot be read";
}

EmlReadStatus MakeEmlBuffer(std::string_view bytes, CEmlBuffer& out)
{
    out = CEmlBuffer();
    return ApplyLineEndRule(nullptr, bytes.data(), static_cast<int64_t>(bytes.size()), out);
}

EmlReadStatus ReadEmlFile(const std::string& path, CEmlBuffer& out, std::string* pError)
{
    out = CEmlBuffer();
    // O_NONBLOCK: opening a FIFO without a writer must not wait; we refuse it below.
    const CFileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        const int nError = errno;
        switch (nError) {
        case ENOENT:
        case ENOTDIR:
            return Fail(EmlReadStatus::NotFound, pError);
        case ENXIO:  // a socket, or a device without its driver
            return Fail(EmlReadStatus::NotRegularFile, pError);
        case EISDIR:
            return Fail(EmlReadStatus::IsDirectory, pError);
        default:
            return Fail(EmlReadStatus::Unreadable, pError, std::strerror(nError));
        }
    }

    struct stat info {};
    if (fstat(file.Get(), &info) != 0)
        return Fail(EmlReadStatus::Unreadable, pError, std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return Fail(EmlReadStatus::IsDirectory, pError);
    if (!S_ISREG(info.st_mode))
        return Fail(EmlReadStatus::NotRegularFile, pError);
    const int64_t nSize = info.st_size;
    if (nSize < 0 || nSize > kMaxEmlFileSize)
        return Fail(EmlReadStatus::TooLarge, pError);

    std::unique_ptr<char[]> pData = AllocateBuffer(nSize + 1);
    if (!pData)
        return Fail(EmlReadStatus::TooLarge, pError);
    // A file that shrinks while we read it is taken as far as it goes; growth after
    // the size was taken is ignored.
    int64_t nRead = 0;
    while (nRead < nSize) {
        const ssize_t n = read(file.Get(), pData.get() + nRead, static_cast<size_t>(nSize - nRead));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(EmlReadStatus::Unreadable, pError, std::strerror(errno));
        }
        if (n == 0)
            break;
        nRead += n;
    }

    const char* pBytes = pData.get();
    const EmlReadStatus status = ApplyLineEndRule(std::move(pData), pBytes, nRead, out);
    if (status != EmlReadStatus::Ok)
        return Fail(status, pError);
    return status;
}
