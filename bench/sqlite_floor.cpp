/*
 * Measures the least that storing the corpus in SQLite can cost. Every file is read whole into one
 * reused buffer and stored as a blob row, with its folder relative to the corpus root and its file
 * name. The database uses WAL with synchronous=NORMAL, and each file gets its own BEGIN, INSERT
 * and COMMIT. Any failure stops the run, with the reason in result.strError.
 */
#include "sqlite_floor.h"

#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

struct CSqliteCloser {
    void operator()(sqlite3* p) const { sqlite3_close_v2(p); }
};
struct CStatementFinalizer {
    void operator()(sqlite3_stmt* p) const { sqlite3_finalize(p); }
};
using SqlitePtr = std::unique_ptr<sqlite3, CSqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, CStatementFinalizer>;

bool Fail(sqlite3* pDb, const char* pszWhat, CSqliteFloorResult& result)
{
    // sqlite3_open_v2 returns no handle only when it cannot allocate one, hence the fallback text.
    result.strError = std::string(pszWhat) + ": " + (pDb ? sqlite3_errmsg(pDb) : "out of memory");
    return false;
}

bool Prepare(sqlite3* pDb, const char* pszSql, StatementPtr& statement, CSqliteFloorResult& result)
{
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(pDb, pszSql, -1, &p, nullptr) != SQLITE_OK)
        return Fail(pDb, pszSql, result);
    statement.reset(p);
    return true;
}

// Runs a prepared statement that returns no row (or one row that is not needed).
bool Step(sqlite3* pDb, sqlite3_stmt* pStatement, const char* pszWhat, CSqliteFloorResult& result)
{
    const int nRc = sqlite3_step(pStatement);
    sqlite3_reset(pStatement);
    if (nRc != SQLITE_DONE && nRc != SQLITE_ROW)
        return Fail(pDb, pszWhat, result);
    return true;
}

}  // namespace

bool RunSqliteFloor(const CBenchCorpus& corpus, const std::string& dbPath, CSqliteFloorResult& result)
{
    result = CSqliteFloorResult{};
    sqlite3* pRaw = nullptr;
    const int nOpen = sqlite3_open_v2(dbPath.c_str(), &pRaw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Owned even when opening failed: a returned handle still carries the error message and must
    // be closed.
    SqlitePtr pDb(pRaw);
    if (nOpen != SQLITE_OK)
        return Fail(pDb.get(), "open", result);

    StatementPtr journal, synchronous, create, begin, insert, commit;
    if (!Prepare(pDb.get(), "PRAGMA journal_mode=WAL", journal, result) || !Step(pDb.get(), journal.get(), "journal_mode", result) ||
        !Prepare(pDb.get(), "PRAGMA synchronous=NORMAL", synchronous, result) || !Step(pDb.get(), synchronous.get(), "synchronous", result) ||
        !Prepare(pDb.get(), "CREATE TABLE message(id INTEGER PRIMARY KEY, folder TEXT NOT NULL, name TEXT NOT NULL, bytes BLOB NOT NULL)", create, result) ||
        !Step(pDb.get(), create.get(), "create table", result))
        return false;
    if (!Prepare(pDb.get(), "BEGIN", begin, result) || !Prepare(pDb.get(), "INSERT INTO message(folder, name, bytes) VALUES(?1, ?2, ?3)", insert, result) ||
        !Prepare(pDb.get(), "COMMIT", commit, result))
        return false;

    std::vector<char> buffer;
    for (const CBenchFile& file : corpus.files) {
        int64_t nSize = 0;
        const bool bRead = ReadWholeFile(file.strPath, [&](int64_t n) {
            nSize = n;
            // One byte more than the file, so an empty file still gets a non-null pointer; a null
            // blob pointer would bind SQL NULL and break the NOT NULL column.
            buffer.resize(static_cast<size_t>(n) + 1);
            return buffer.data();
        });
        if (!bRead) {
            result.strError = "cannot read " + file.strPath;
            return false;
        }
        const std::filesystem::path path(file.strPath);
        // With root /c, /c/a/b/x.eml gives folder a/b and name x.eml; a file directly in the root
        // gives folder ".".
        const std::string strFolder = path.parent_path().lexically_relative(corpus.strRoot).string();
        const std::string strName = path.filename().string();
        if (!Step(pDb.get(), begin.get(), "begin", result))
            return false;
        // SQLITE_STATIC holds because the strings and buffer outlive the step; the bindings are
        // cleared right after it.
        sqlite3_bind_text(insert.get(), 1, strFolder.data(), static_cast<int>(strFolder.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 2, strName.data(), static_cast<int>(strName.size()), SQLITE_STATIC);
        sqlite3_bind_blob64(insert.get(), 3, buffer.data(), static_cast<sqlite3_uint64>(nSize), SQLITE_STATIC);
        const bool bInserted = Step(pDb.get(), insert.get(), "insert", result);
        sqlite3_clear_bindings(insert.get());
        if (!bInserted || !Step(pDb.get(), commit.get(), "commit", result))
            return false;
        ++result.nRows;
    }
    // Every statement is finalized first, since sqlite3_close returns SQLITE_BUSY while any
    // remain.
    begin.reset();
    insert.reset();
    commit.reset();
    journal.reset();
    synchronous.reset();
    create.reset();
    if (sqlite3_close(pDb.get()) != SQLITE_OK)
        return Fail(pDb.get(), "close", result);
    pDb.release();  // closed above
    return true;
}
