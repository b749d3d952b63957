/*
 * Wraps SQLite connections and prepared statements so that each is closed or finalized by its
 * owning pointer. OpenSqliteConnection opens a file and switches off triggers, views and untrusted
 * schema functions before handing the connection out. A CSqliteStatement is prepared once, then
 * reused in rounds of binding, Step or Run, column reads and Reset. Binding errors are held in
 * m_nBindError rather than returned; the first one is reported by the next Step, which then does
 * not run the statement. ReadSqliteBlob reads one cell through the incremental blob interface.
 */
#include "notes/lnapi/internal/sqlite_handle.h"

int OpenSqliteConnection(const std::string& strPath, int nFlags, CSqliteConnectionPtr* ppDb,
                         std::string* pstrError)
{
    sqlite3* pRaw = nullptr;
    const int nResult = sqlite3_open_v2(strPath.c_str(), &pRaw, nFlags, nullptr);
    // sqlite3_open_v2 hands out a connection even when it fails: it must be closed too
    CSqliteConnectionPtr pDb(pRaw);
    if (nResult != SQLITE_OK) {
        if (pstrError != nullptr) {
            *pstrError = pDb ? sqlite3_errmsg(pDb.get()) : sqlite3_errstr(nResult);
        }
        // The caller's pointer is emptied, while pDb closes the failed connection when it goes out
        // of scope.
        ppDb->reset();
        return nResult;
    }
    sqlite3_extended_result_codes(pDb.get(), 1);
    // The file may come from anyone: its schema must not be able to run anything (no
    // triggers, views or functions of its own) nor let SQL damage the file's structure.
    int nIgnored = 0;
    // The last argument receives the setting's new state; it is not needed, but SQLite writes
    // through it.
    sqlite3_db_config(pDb.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, &nIgnored);
    sqlite3_db_config(pDb.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &nIgnored);
    sqlite3_db_config(pDb.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &nIgnored);
    sqlite3_db_config(pDb.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, &nIgnored);
    *ppDb = std::move(pDb);
    return SQLITE_OK;
}

int ExecSqlText(sqlite3* pDb, const char* pszSql)
{
    return sqlite3_exec(pDb, pszSql, nullptr, nullptr, nullptr);
}

int CSqliteStatement::Prepare(sqlite3* pDb, std::string_view strSql)
{
    // finalized first: finalizing after a failed prepare would reset the connection's
    // error text to "not an error"
    m_pStmt.reset();
    sqlite3_stmt* pRaw = nullptr;
    // Passing the length means the text need not end in a NUL; the persistent flag tells SQLite
    // the statement will be reused many times.
    const int nResult = sqlite3_prepare_v3(pDb, strSql.data(), static_cast<int>(strSql.size()),
                                           SQLITE_PREPARE_PERSISTENT, &pRaw, nullptr);
    m_pStmt.reset(pRaw);
    // A freshly prepared statement has nothing bound, so any earlier binding error no longer
    // applies.
    m_nBindError = SQLITE_OK;
    return nResult;
}

void CSqliteStatement::Reset()
{
    if (!m_pStmt) return;
    sqlite3_reset(m_pStmt.get());
    // Clearing the bindings drops the pointers to the caller's bytes, so no value from the last
    // round can leak into the next.
    sqlite3_clear_bindings(m_pStmt.get());
    m_nBindError = SQLITE_OK;
}

void CSqliteStatement::KeepBindError(int nResult)
{
    // Only the first failure is kept: if binding 1 fails with SQLITE_RANGE and binding 2 succeeds,
    // the next Step still returns SQLITE_RANGE.
    if (nResult != SQLITE_OK && m_nBindError == SQLITE_OK) m_nBindError = nResult;
}

void CSqliteStatement::BindInt64(int nIndex, int64_t nValue)
{
    KeepBindError(sqlite3_bind_int64(m_pStmt.get(), nIndex, nValue));
}

void CSqliteStatement::BindText(int nIndex, std::string_view strValue)
{
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, which is why they
    // must outlive the step.
    KeepBindError(sqlite3_bind_text64(m_pStmt.get(), nIndex, strValue.data(),
                                      static_cast<sqlite3_uint64>(strValue.size()),
                                      SQLITE_STATIC, SQLITE_UTF8));
}

void CSqliteStatement::BindBlob(int nIndex, std::string_view bytes)
{
    // a null pointer would bind NULL instead of an empty blob
    static const char kEmpty = 0;
    KeepBindError(sqlite3_bind_blob64(m_pStmt.get(), nIndex,
                                      bytes.empty() ? &kEmpty : bytes.data(),
                                      static_cast<sqlite3_uint64>(bytes.size()), SQLITE_STATIC));
}

void CSqliteStatement::BindNull(int nIndex)
{
    KeepBindError(sqlite3_bind_null(m_pStmt.get(), nIndex));
}

int CSqliteStatement::Step()
{
    if (!m_pStmt) return SQLITE_MISUSE;
    // A statement with a missing or wrong binding is not run at all.
    if (m_nBindError != SQLITE_OK) return m_nBindError;
    return sqlite3_step(m_pStmt.get());
}

int CSqliteStatement::Run()
{
    const int nResult = Step();
    // A row from a statement meant to return none still counts as done; any further rows are left
    // unread.
    return nResult == SQLITE_ROW ? SQLITE_DONE : nResult;
}

int64_t CSqliteStatement::ColumnInt64(int nColumn) const
{
    return sqlite3_column_int64(m_pStmt.get(), nColumn);
}

std::string CSqliteStatement::ColumnText(int nColumn) const
{
    const auto* pText = sqlite3_column_text(m_pStmt.get(), nColumn);
    // The byte count is taken after the text so that it measures the text form of the value.
    const int nBytes = sqlite3_column_bytes(m_pStmt.get(), nColumn);
    if (pText == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(pText), static_cast<size_t>(nBytes));
}

std::string CSqliteStatement::ColumnBlob(int nColumn) const
{
    const void* pBytes = sqlite3_column_blob(m_pStmt.get(), nColumn);
    const int nBytes = sqlite3_column_bytes(m_pStmt.get(), nColumn);
    // A NULL cell and a zero-length blob both give an empty string; ColumnIsNull tells them apart.
    if (pBytes == nullptr) return {};
    return std::string(static_cast<const char*>(pBytes), static_cast<size_t>(nBytes));
}

bool CSqliteStatement::ColumnIsNull(int nColumn) const
{
    return sqlite3_column_type(m_pStmt.get(), nColumn) == SQLITE_NULL;
}

int ReadSqliteBlob(sqlite3* pDb, const char* pszTable, const char* pszColumn, int64_t nRowId, std::string* pOut)
{
    // Cleared first so that every failing return leaves the output empty.
    pOut->clear();
    sqlite3_blob* pBlob = nullptr;
    // The flag 0 opens the blob for reading only.
    int nResult = sqlite3_blob_open(pDb, "main", pszTable, pszColumn, nRowId, 0, &pBlob);
    // The closer runs on every return path; after a failed open the pointer is null.
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> closer(pBlob, sqlite3_blob_close);
    if (nResult != SQLITE_OK) return nResult;
    const int nBytes = sqlite3_blob_bytes(pBlob);
    pOut->resize(static_cast<size_t>(nBytes));
    nResult = sqlite3_blob_read(pBlob, pOut->data(), nBytes, 0);
    if (nResult != SQLITE_OK) pOut->clear();
    return nResult;
}
