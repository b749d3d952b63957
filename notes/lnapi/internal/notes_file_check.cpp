#include "notes/lnapi/internal/notes_file_check.h"

#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // followed by a NUL: 16 bytes

uint32_t ReadBigEndian32(const unsigned char* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads nBytes at nOffset, fewer only where the file ends; -1 on a read error (errno).
ssize_t ReadAt(int nFd, unsigned char* pBuffer, size_t nBytes, uint64_t nOffset)
{
    size_t nRead = 0;
    while (nRead < nBytes) {
        const ssize_t nGot = ::pread(nFd, pBuffer + nRead, nBytes - nRead,
                                     static_cast<off_t>(nOffset + nRead));
        if (nGot < 0 && errno == EINTR) continue;
        if (nGot < 0) return -1;
        if (nGot == 0) break;
        nRead += static_cast<size_t>(nGot);
    }
    return static_cast<ssize_t>(nRead);
}

// The write-ahead log's layout, as SQLite writes it (all numbers big-endian).
constexpr size_t kWalHeaderSize = 32;
constexpr size_t kWalFrameHeaderSize = 24;
constexpr uint32_t kWalMagic = 0x377F0682;  // its lowest bit: checksums over big-endian words
constexpr uint32_t kWalFormatVersion = 3007000;

// The log's running checksum: over its header, then over each frame in turn (the frame
// header's first 8 bytes and the page).
class CWalChecksum {
public:
    explicit CWalChecksum(bool bBigEndianWords) : m_bBigEndianWords(bBigEndianWords) {}

    // nBytes is a multiple of 8.
    void Add(const unsigned char* p, size_t nBytes)
    {
        for (const unsigned char* pEnd = p + nBytes; p < pEnd; p += 8) {
            m_nSum1 += Word(p) + m_nSum2;
            m_nSum2 += Word(p + 4) + m_nSum1;
        }
    }
    [[nodiscard]] bool Matches(const unsigned char* pStored) const
    {
        return ReadBigEndian32(pStored) == m_nSum1 && ReadBigEndian32(pStored + 4) == m_nSum2;
    }

private:
    [[nodiscard]] uint32_t Word(const unsigned char* p) const
    {
        if (m_bBigEndianWords) return ReadBigEndian32(p);
        return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }

    bool m_bBigEndianWords;
    uint32_t m_nSum1 = 0;
    uint32_t m_nSum2 = 0;
};

// What SQLite's recovery takes of the log at strWalPath: the frames of the log's present
// generation (its salts) whose checksums hold, up to the last commit. A log that is
// missing, not a regular file, of another page size or damaged from its start holds
// no commit.
struct CCommittedLog {
    uint64_t DatabasePages = 0;    // the page count the last commit recorded; 0: no commit
    std::vector<uint32_t> Pages;   // the pages the committed frames hold, sorted, once each
    std::string FirstPage;         // the header of the last committed page 1, if any
};

CCommittedLog ReadCommittedLog(const std::string& strWalPath, uint32_t nPageSize)
{
    CCommittedLog log;
    const CFileDescriptor fd(::open(strWalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return log;
    unsigned char walHeader[kWalHeaderSize];
    if (ReadAt(fd.Get(), walHeader, kWalHeaderSize, 0) != static_cast<ssize_t>(kWalHeaderSize)) {
        return log;
    }
    const uint32_t nMagic = ReadBigEndian32(walHeader);
    if ((nMagic & ~1U) != kWalMagic || ReadBigEndian32(walHeader + 4) != kWalFormatVersion ||
        ReadBigEndian32(walHeader + 8) != nPageSize) {
        return log;
    }
    CWalChecksum checksum((nMagic & 1U) != 0);
    checksum.Add(walHeader, 24);
    if (!checksum.Matches(walHeader + 24)) return log;

    std::vector<unsigned char> frame(kWalFrameHeaderSize + nPageSize);
    std::vector<uint32_t> vPages;  // of the frames read, in log order
    std::string firstPage;
    for (uint64_t nOffset = kWalHeaderSize;; nOffset += frame.size()) {
        if (ReadAt(fd.Get(), frame.data(), frame.size(), nOffset) != static_cast<ssize_t>(frame.size())) {
            break;
        }
        const uint32_t nPage = ReadBigEndian32(frame.data());
        // frames left over from an earlier generation carry its salts
        if (nPage == 0 || std::memcmp(frame.data() + 8, walHeader + 16, 8) != 0) break;
        checksum.Add(frame.data(), 8);
        checksum.Add(frame.data() + kWalFrameHeaderSize, nPageSize);
        if (!checksum.Matches(frame.data() + 16)) break;
        vPages.push_back(nPage);
        if (nPage == 1) {
            firstPage.assign(reinterpret_cast<const char*>(frame.data() + kWalFrameHeaderSize), kHeaderSize);
        }
        // a commit's last frame records the database's page count after it
        if (const uint32_t nCommitPages = ReadBigEndian32(frame.data() + 4); nCommitPages != 0) {
            log.Pages = vPages;
            log.DatabasePages = nCommitPages;
            log.FirstPage = firstPage;
        }
    }
    std::sort(log.Pages.begin(), log.Pages.end());
    log.Pages.erase(std::unique(log.Pages.begin(), log.Pages.end()), log.Pages.end());
    return log;
}

// True when the committed log holds every page of the database beyond the file's first
// nFilePages pages.
bool CommittedLogCompletes(const CCommittedLog& log, uint64_t nFilePages)
{
    if (log.DatabasePages == 0) return false;
    const auto nLogged = std::count_if(log.Pages.begin(), log.Pages.end(), [&](uint32_t nPage) {
        return nPage > nFilePages && nPage <= log.DatabasePages;
    });
    const uint64_t nMissing = log.DatabasePages > nFilePages ? log.DatabasePages - nFilePages : 0;
    return static_cast<uint64_t>(nLogged) == nMissing;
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

std::string DescribeSchemaVersion(int64_t nVersion)
{
    return "its schema version is " + std::to_string(nVersion) + "; this program reads versions " +
           std::to_string(kNotesStoreFirstReadSchemaVersion) + " to " + std::to_string(kNotesStoreSchemaVersion);
}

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
    const CFileDescriptor fd(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsValid()) return StatusOfErrno(errno, pstrReason);
    if (::fstat(fd.Get(), &info) != 0) return StatusOfErrno(errno, pstrReason);
    if (!S_ISREG(info.st_mode)) {
        *pstrReason = "it is not a regular file";
        return LNERR_NOT_REGULAR_FILE;
    }

    unsigned char header[kHeaderSize] = {};
    const ssize_t nGot = ReadAt(fd.Get(), header, kHeaderSize, 0);
    if (nGot < 0) return StatusOfErrno(errno, pstrReason);
    const auto nRead = static_cast<size_t>(nGot);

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

    uint32_t nPageSize = (uint32_t{header[16]} << 8) | header[17];
    if (nPageSize == 1) nPageSize = 65536;
    if (nPageSize < 512 || nPageSize > 65536 || (nPageSize & (nPageSize - 1)) != 0) {
        *pstrReason = "its header holds an impossible page size";
        return LNERR_DAMAGED_DATABASE;
    }
    // In WAL mode the newest first page may be in the log only (a database whose making
    // was cut short before its first checkpoint): that page is the one to check.
    const CCommittedLog log = ReadCommittedLog(strPath + "-wal", nPageSize);
    const unsigned char* pHeader = log.FirstPage.empty()
        ? header
        : reinterpret_cast<const unsigned char*>(log.FirstPage.data());

    const uint32_t nApplicationId = ReadBigEndian32(pHeader + 68);
    if (nApplicationId != static_cast<uint32_t>(kNotesStoreApplicationId)) {
        char szReason[128];
        std::snprintf(szReason, sizeof szReason,
                      "its application id is 0x%08X, not the Notes database's 0x%08X",
                      nApplicationId, static_cast<uint32_t>(kNotesStoreApplicationId));
        *pstrReason = szReason;
        return LNERR_FOREIGN_DATABASE;
    }
    const auto nSchemaVersion = static_cast<int32_t>(ReadBigEndian32(pHeader + 60));
    if (nSchemaVersion < 1) {
        *pstrReason = "it carries no schema version (it was never completed)";
        return LNERR_DAMAGED_DATABASE;
    }
    if (!IsReadableSchemaVersion(nSchemaVersion)) {
        *pstrReason = DescribeSchemaVersion(nSchemaVersion);
        return nSchemaVersion > kNotesStoreSchemaVersion ? LNERR_NEWER_SCHEMA : LNERR_OLDER_SCHEMA;
    }
    const auto nFileSize = static_cast<uint64_t>(info.st_size);
    const uint64_t nWholePages = nFileSize / nPageSize;
    // the page count in the header is only valid when its stamp matches the change counter
    const uint32_t nChangeCounter = ReadBigEndian32(header + 24);
    const uint32_t nValidFor = ReadBigEndian32(header + 92);
    const uint64_t nHeaderPages = ReadBigEndian32(header + 28);
    const bool bPartialPage = nFileSize % nPageSize != 0 || nWholePages == 0;
    const bool bHeaderAhead = nChangeCounter == nValidFor && nHeaderPages > nWholePages;
    if (!bPartialPage && !bHeaderAhead) return LNNOERROR;
    // A checkpoint killed halfway leaves this behind: it writes page 1, with the new page
    // count, before the pages that extend the file. Its log still holds every committed
    // page, and SQLite reads them from there (and completes the file at the next
    // checkpoint), so the database is whole when the log holds every page the file lacks.
    if (CommittedLogCompletes(log, nWholePages)) return LNNOERROR;
    *pstrReason = bPartialPage ? "its size is not a whole number of pages (truncated)"
                               : "the file is shorter than its header says (truncated)";
    return LNERR_DAMAGED_DATABASE;
}
