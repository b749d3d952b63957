#include "platform/read_file.h"

#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace {

EReadFileStatus Fail(EReadFileStatus eStatus, CFileBytes& out, int* pnErrno, int nErrno = 0)
{
    out.Length = 0;
    if (pnErrno)
        *pnErrno = nErrno;
    return eStatus;
}

EReadFileStatus StatusOfOpenError(int nErrno, bool bFollowLinks)
{
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
        return EReadFileStatus::NotFound;
    case ENXIO:  // a socket, or a device without its driver
        return EReadFileStatus::NotRegularFile;
    case EISDIR:
        return EReadFileStatus::IsDirectory;
    case ELOOP:  // with O_NOFOLLOW: the last component is a link
        return bFollowLinks ? EReadFileStatus::Unreadable : EReadFileStatus::IsLink;
    default:
        return EReadFileStatus::Unreadable;
    }
}

// Buffers from this size on may be new memory, whose pages are worth populating at once.
constexpr int64_t kPopulateFrom = int64_t{256} << 10;

// Has the kernel provide every page of a buffer in one call. The first touch of a new
// page otherwise faults once per page, which on a virtual machine costs about ten
// times as much. Only a buffer larger than any this thread had before is likely new
// memory: freed buffers are reused. Failure (an older kernel) changes nothing.
void PopulateIfNew(char* pData, int64_t nSize)
{
    thread_local int64_t t_nLargest = 0;
    if (nSize < kPopulateFrom || nSize <= t_nLargest)
        return;
    t_nLargest = nSize;
    const auto nPage = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t nStart = (reinterpret_cast<uintptr_t>(pData) + nPage - 1) & ~(nPage - 1);
    const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(pData) + static_cast<uintptr_t>(nSize)) & ~(nPage - 1);
    if (nEnd > nStart)
        (void)::madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_POPULATE_WRITE);
}

// Allocation that reports failure instead of throwing: a huge file must not end the
// program.
std::unique_ptr<char[]> Allocate(int64_t nSize)
{
    try {
        auto pData = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(nSize));
        PopulateIfNew(pData.get(), nSize);
        return pData;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

EReadFileStatus ReadWholeFile(const std::string& strPath, const CReadFileOptions& options, CFileBytes& out,
                              int* pnErrno)
{
    out.Length = 0;
    // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below.
    const int nFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (options.FollowLinks ? 0 : O_NOFOLLOW);
    const CFileDescriptor file(::open(strPath.c_str(), nFlags));
    if (!file.IsValid()) {
        const int nErrno = errno;
        return Fail(StatusOfOpenError(nErrno, options.FollowLinks), out, pnErrno, nErrno);
    }

    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return Fail(EReadFileStatus::Unreadable, out, pnErrno, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(EReadFileStatus::IsDirectory, out, pnErrno);
    if (!S_ISREG(info.st_mode))
        return Fail(EReadFileStatus::NotRegularFile, out, pnErrno);
    const int64_t nSize = info.st_size;
    if (nSize < 0 || nSize > options.MaxSize || options.SpareBytes < 0)
        return Fail(EReadFileStatus::TooLarge, out, pnErrno);

    if (out.Capacity < nSize + options.SpareBytes) {
        out.Data.reset();  // before the new memory: the two need not fit at once
        out.Capacity = 0;
        out.Data = Allocate(nSize + options.SpareBytes);
        if (!out.Data)
            return Fail(EReadFileStatus::TooLarge, out, pnErrno);
        out.Capacity = nSize + options.SpareBytes;
    }
    int64_t nRead = 0;
    while (nRead < nSize) {
        const ssize_t n = ::read(file.Get(), out.Data.get() + nRead, static_cast<size_t>(nSize - nRead));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(EReadFileStatus::Unreadable, out, pnErrno, errno);
        }
        if (n == 0)
            break;
        nRead += n;
    }
    out.Length = nRead;
    if (pnErrno)
        *pnErrno = 0;
    return EReadFileStatus::Ok;
}

const char* DescribeReadFileStatus(EReadFileStatus eStatus)
{
    switch (eStatus) {
    case EReadFileStatus::Ok:
        return "read";
    case EReadFileStatus::NotFound:
        return "no such file";
    case EReadFileStatus::IsDirectory:
        return "is a directory";
    case EReadFileStatus::IsLink:
        return "is a symbolic link";
    case EReadFileStatus::NotRegularFile:
        return "not a regular file";
    case EReadFileStatus::Unreadable:
        return "cannot be read";
    case EReadFileStatus::TooLarge:
        return "too large to read";
    }
    return "cannot be read";
}
