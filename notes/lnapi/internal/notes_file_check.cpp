#include "notes/lnapi/internal/notes_file_check.h"

#include "notes/lnapi/internal/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // followed by a NUL: 16 bytes

uint32_t ReadBigEndian32(const unsigned char* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

LNSTATUS StatusOfErrno(int nErrno, std::string* pstrReason)
{
    *pstrReason = std::strerror(nErrno);
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
        return LNERR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return LNERR_ACCESS_DENIED;
    case EISDIR:
        return LNERR_IS_DIRECTORY;
    default:
        return LNERR_FILE_READ_FAILED;
    }
}

} // namespace

LNSTATUS CheckNotesFileHeader(const std::string& strPath, std::string* pstrReason)
{
    struct stat info {};
    if (::stat(strPath.c_str(), &info) != 0) return StatusOfErrno(errno, pstrReason);
    if (S_ISDIR(info.st_mode)) {
        *pstrReason = "it is a directory";
        return LNERR_IS_DIRECTORY;
    }
    if (!S_ISREG(info.st_mode)) {
        *pstrReason = "it is not a regular file";
        return LNERR_NOT_REGULAR_FILE;
    }
    // O_NONBLOCK: should the path have become a FIFO since stat, open must not hang
    const CUniqueFd fd(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsValid()) return StatusOfErrno(errno, pstrReason);
    if (::fstat(fd.Get(), &info) != 0) return StatusOfErrno(errno, pstrReason);
    if (!S_ISREG(info.st_mode)) {
        *pstrReason = "it is not a regular file";
        return LNERR_NOT_REGULAR_FILE;
    }

    unsigned char header[kHeaderSize] = {};
    size_t nRead = 0;
    while (nRead < kHeaderSize) {
        const ssize_t nGot = ::pread(fd.Get(), header + nRead, kHeaderSize - nRead,
                                     static_cast<off_t>(nRead));
        if (nGot < 0 && errno == EINTR) continue;
        if (nGot < 0) return StatusOfErrno(errno, pstrReason);
        if (nGot == 0) break;
        nRead += static_cast<size_t>(nGot);
    }

    const size_t nMagicBytes = std::min(nRead, sizeof kSqliteMagic);
    const bool bMagicSoFar = nRead > 0 && std::memcmp(header, kSqliteMagic, nMagicBytes) == 0;
    if (nRead == 0) {
        *pstrReason = "the file is empty";
        return LNERR_NOT_SQLITE_FILE;
    }
    if (!bMagicSoFar) {
        *pstrReason = "it does not start with the SQLite file header";
        return LNERR_NOT_SQLITE_FILE;
    }
    if (nRead < kHeaderSize) {
        *pstrReason = "the file ends inside the SQLite header (truncated)";
        return LNERR_DAMAGED_DATABASE;
    }

    const uint32_t nApplicationId = ReadBigEndian32(header + 68);
    if (nApplicationId != static_cast<uint32_t>(kNotesStoreApplicationId)) {
        char szReason[128];
        std::snprintf(szReason, sizeof szReason,
                      "its application id is 0x%08X, not the Notes database's 0x%08X",
                      nApplicationId, static_cast<uint32_t>(kNotesStoreApplicationId));
        *pstrReason = szReason;
        return LNERR_FOREIGN_DATABASE;
    }
    const auto nSchemaVersion = static_cast<int32_t>(ReadBigEndian32(header + 60));
    if (nSchemaVersion > kNotesStoreSchemaVersion) {
        *pstrReason = "its schema version is " + std::to_string(nSchemaVersion) +
                      "; this program reads up to version " +
                      std::to_string(kNotesStoreSchemaVersion);
        return LNERR_NEWER_SCHEMA;
    }
    if (nSchemaVersion < 1) {
        *pstrReason = "it carries no schema version (it was never completed)";
        return LNERR_DAMAGED_DATABASE;
    }

    uint32_t nPageSize = (uint32_t{header[16]} << 8) | header[17];
    if (nPageSize == 1) nPageSize = 65536;
    if (nPageSize < 512 || nPageSize > 65536 || (nPageSize & (nPageSize - 1)) != 0) {
        *pstrReason = "its header holds an impossible page size";
        return LNERR_DAMAGED_DATABASE;
    }
    const auto nFileSize = static_cast<uint64_t>(info.st_size);
    if (nFileSize < nPageSize || nFileSize % nPageSize != 0) {
        *pstrReason = "its size is not a whole number of pages (truncated)";
        return LNERR_DAMAGED_DATABASE;
    }
    // the page count in the header is only valid when its stamp matches the change counter
    const uint32_t nChangeCounter = ReadBigEndian32(header + 24);
    const uint32_t nValidFor = ReadBigEndian32(header + 92);
    const uint64_t nHeaderPages = ReadBigEndian32(header + 28);
    if (nChangeCounter == nValidFor && nHeaderPages * nPageSize > nFileSize) {
        *pstrReason = "the file is shorter than its header says (truncated)";
        return LNERR_DAMAGED_DATABASE;
    }
    return LNNOERROR;
}
