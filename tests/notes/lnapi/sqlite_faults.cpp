/*
 * Builds a SQLite VFS that copies the default one, with only its open and sleep entries replaced,
 * and registers it as the default while a CSqliteFaults lives. ShimOpen records each named file
 * and places a CShimFile header in front of the real file's record, pointing it at kShimMethods.
 * Every method forwards to the real file except ShimWrite: for main database files, it takes from
 * a shared counter set by FailDatabaseWrites and returns SQLITE_FULL. All state is in file-scope
 * statics, so every instance shares it. CWriteLockHolder opens through the real VFS by name, and
 * so escapes all of this.
 */
#include "sqlite_faults.h"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace {

constexpr const char* kVfsName = "orvane-test-sqlite-faults";

// Writes still to fail: a positive value counts down, a negative value fails every write, and 0
// fails none.
std::atomic<int> s_nWritesToFail{0};
std::atomic<int> s_nFailedWrites{0};
sqlite3_vfs* s_pRealVfs = nullptr;
std::mutex s_mtxOpened;
// Guarded by s_mtxOpened, both where ShimOpen appends and where the getters read.
std::vector<std::pair<std::string, bool>> s_vOpened;  // name, opened for writing
// Static because SQLite keeps the pointer it was given at registration for as long as the VFS
// stays registered.
sqlite3_vfs s_vfs{};

// Our file record; the real file's record follows it in the same allocation.
struct CShimFile {
    // Must come first, so that the sqlite3_file* handed to each shim can be cast to CShimFile*.
    sqlite3_file Base;
    bool IsMainDatabase;
};

// The VFS's szOsFile is sizeof(CShimFile) plus the real VFS's size, so the real record begins
// right after the header.
sqlite3_file* Real(sqlite3_file* pFile)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pFile) + sizeof(CShimFile));
}

// A negative count is never used up. A positive one is lowered by compare-and-swap, and on a lost
// race compare_exchange_weak reloads nLeft, so another writer that took the last failure makes
// this loop see 0 and return false. With FailDatabaseWrites(1), the first write takes it (1 to 0)
// and the next write passes.
bool TakeFailure()
{
    int nLeft = s_nWritesToFail.load();
    while (nLeft != 0) {
        if (nLeft < 0 || s_nWritesToFail.compare_exchange_weak(nLeft, nLeft - 1)) {
            ++s_nFailedWrites;
            return true;
        }
    }
    return false;
}

// Only main database files fail. Writes to the log pass, so saves still succeed and only the
// checkpoint into the database file fails.
int ShimWrite(sqlite3_file* pFile, const void* pData, int nAmount, sqlite3_int64 nOffset)
{
    if (reinterpret_cast<CShimFile*>(pFile)->IsMainDatabase && TakeFailure()) return SQLITE_FULL;
    return Real(pFile)->pMethods->xWrite(Real(pFile), pData, nAmount, nOffset);
}

// The header owns nothing, so closing means closing the real file.
int ShimClose(sqlite3_file* pFile)
{
    return Real(pFile)->pMethods->xClose(Real(pFile));
}
int ShimRead(sqlite3_file* pFile, void* pData, int nAmount, sqlite3_int64 nOffset)
{
    return Real(pFile)->pMethods->xRead(Real(pFile), pData, nAmount, nOffset);
}
int ShimTruncate(sqlite3_file* pFile, sqlite3_int64 nSize)
{
    return Real(pFile)->pMethods->xTruncate(Real(pFile), nSize);
}
int ShimSync(sqlite3_file* pFile, int nFlags)
{
    return Real(pFile)->pMethods->xSync(Real(pFile), nFlags);
}
int ShimFileSize(sqlite3_file* pFile, sqlite3_int64* pnSize)
{
    return Real(pFile)->pMethods->xFileSize(Real(pFile), pnSize);
}
int ShimLock(sqlite3_file* pFile, int nLock)
{
    return Real(pFile)->pMethods->xLock(Real(pFile), nLock);
}
int ShimUnlock(sqlite3_file* pFile, int nLock)
{
    return Real(pFile)->pMethods->xUnlock(Real(pFile), nLock);
}
int ShimCheckReservedLock(sqlite3_file* pFile, int* pnOut)
{
    return Real(pFile)->pMethods->xCheckReservedLock(Real(pFile), pnOut);
}
int ShimFileControl(sqlite3_file* pFile, int nOp, void* pArg)
{
    return Real(pFile)->pMethods->xFileControl(Real(pFile), nOp, pArg);
}
int ShimSectorSize(sqlite3_file* pFile)
{
    return Real(pFile)->pMethods->xSectorSize(Real(pFile));
}
int ShimDeviceCharacteristics(sqlite3_file* pFile)
{
    return Real(pFile)->pMethods->xDeviceCharacteristics(Real(pFile));
}
int ShimShmMap(sqlite3_file* pFile, int nRegion, int nSize, int bExtend, void volatile** pp)
{
    return Real(pFile)->pMethods->xShmMap(Real(pFile), nRegion, nSize, bExtend, pp);
}
int ShimShmLock(sqlite3_file* pFile, int nOffset, int n, int nFlags)
{
    return Real(pFile)->pMethods->xShmLock(Real(pFile), nOffset, n, nFlags);
}
void ShimShmBarrier(sqlite3_file* pFile)
{
    Real(pFile)->pMethods->xShmBarrier(Real(pFile));
}
int ShimShmUnmap(sqlite3_file* pFile, int bDelete)
{
    return Real(pFile)->pMethods->xShmUnmap(Real(pFile), bDelete);
}
int ShimFetch(sqlite3_file* pFile, sqlite3_int64 nOffset, int nAmount, void** pp)
{
    return Real(pFile)->pMethods->xFetch(Real(pFile), nOffset, nAmount, pp);
}
int ShimUnfetch(sqlite3_file* pFile, sqlite3_int64 nOffset, void* p)
{
    return Real(pFile)->pMethods->xUnfetch(Real(pFile), nOffset, p);
}

// Version 3 with every entry filled, in the field order of sqlite3_io_methods.
const sqlite3_io_methods kShimMethods = {
    3, ShimClose, ShimRead, ShimWrite, ShimTruncate, ShimSync, ShimFileSize,
    ShimLock, ShimUnlock, ShimCheckReservedLock, ShimFileControl, ShimSectorSize, ShimDeviceCharacteristics,
    ShimShmMap, ShimShmLock, ShimShmBarrier, ShimShmUnmap, ShimFetch, ShimUnfetch,
};

// pMethods stays null unless the real open gave the file methods, because SQLite calls xClose only
// on a file with non-null pMethods. Files without a name are not recorded.
int ShimOpen(sqlite3_vfs*, const char* zName, sqlite3_file* pFile, int nFlags, int* pnOutFlags)
{
    auto* pShim = reinterpret_cast<CShimFile*>(pFile);
    pShim->Base.pMethods = nullptr;
    pShim->IsMainDatabase = (nFlags & SQLITE_OPEN_MAIN_DB) != 0;
    if (zName != nullptr) {
        const std::lock_guard lock(s_mtxOpened);
        s_vOpened.emplace_back(zName, (nFlags & SQLITE_OPEN_READWRITE) != 0);
    }
    const int nResult = s_pRealVfs->xOpen(s_pRealVfs, zName, Real(pFile), nFlags, pnOutFlags);
    if (Real(pFile)->pMethods != nullptr) pShim->Base.pMethods = &kShimMethods;
    return nResult;
}

// Reports the requested sleep without sleeping, so a busy timeout runs out at once.
int ShimSleep(sqlite3_vfs*, int nMicroseconds)
{
    return nMicroseconds;
}

} // namespace

// Resets the counters and the record, then copies the current default VFS. szOsFile grows so the
// real record fits behind the header. The second argument to register makes this the default, so
// new connections that name no VFS use it.
CSqliteFaults::CSqliteFaults()
{
    s_nWritesToFail = 0;
    s_nFailedWrites = 0;
    {
        const std::lock_guard lock(s_mtxOpened);
        s_vOpened.clear();
    }
    s_pRealVfs = sqlite3_vfs_find(nullptr);
    s_vfs = *s_pRealVfs;
    s_vfs.zName = kVfsName;
    s_vfs.szOsFile = static_cast<int>(sizeof(CShimFile)) + s_pRealVfs->szOsFile;
    s_vfs.xOpen = ShimOpen;
    s_vfs.xSleep = ShimSleep;
    s_vfs.pNext = nullptr;
    sqlite3_vfs_register(&s_vfs, 1);
}

// Makes the real VFS the default again. FailedWrites is left as it was.
CSqliteFaults::~CSqliteFaults()
{
    sqlite3_vfs_unregister(&s_vfs);
    sqlite3_vfs_register(s_pRealVfs, 1);
    s_nWritesToFail = 0;
}

void CSqliteFaults::FailDatabaseWrites(int nWrites)
{
    s_nWritesToFail = nWrites;
}

int CSqliteFaults::FailedWrites() const
{
    return s_nFailedWrites.load();
}

std::vector<std::string> CSqliteFaults::FilesOpened() const
{
    const std::lock_guard lock(s_mtxOpened);
    std::vector<std::string> vNames;
    for (const auto& [strName, bWriting] : s_vOpened) vNames.push_back(strName);
    return vNames;
}

std::vector<std::string> CSqliteFaults::FilesOpenedForWriting() const
{
    const std::lock_guard lock(s_mtxOpened);
    std::vector<std::string> vNames;
    for (const auto& [strName, bWriting] : s_vOpened)
        if (bWriting) vNames.push_back(strName);
    return vNames;
}

// The real VFS's name keeps this connection out of the record and away from injected failures. If
// no CSqliteFaults was ever built, the pointer is null and the default VFS is used.
CWriteLockHolder::CWriteLockHolder(const std::string& strPath)
{
    // the real file system: this connection's own waits are not this test's business
    if (sqlite3_open_v2(strPath.c_str(), &m_pDb, SQLITE_OPEN_READWRITE, s_pRealVfs ? s_pRealVfs->zName : nullptr)
        != SQLITE_OK)
        return;
    // IMMEDIATE takes the write lock now, not at the first write. If this fails, m_bHeld stays
    // false.
    m_bHeld = sqlite3_exec(m_pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

CWriteLockHolder::~CWriteLockHolder()
{
    // Rolls back only when the lock was taken. The handle is closed either way, since open can set
    // it even when it fails.
    if (m_bHeld)
        (void)sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_pDb);
}
