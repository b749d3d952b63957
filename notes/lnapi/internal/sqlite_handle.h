#pragma once
// A thin RAII layer over the SQLite C API: owned connections and statements, bound
// values only. Nothing here knows the store's schema.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct CSqliteConnectionCloser {
    void operator()(sqlite3* pDb) const { sqlite3_close_v2(pDb); }
};
struct CSqliteStatementFinalizer {
    void operator()(sqlite3_stmt* pStmt) const { sqlite3_finalize(pStmt); }
};
using CSqliteConnectionPtr = std::unique_ptr<sqlite3, CSqliteConnectionCloser>;
using CSqliteStatementPtr = std::unique_ptr<sqlite3_stmt, CSqliteStatementFinalizer>;

// Opens strPath with the given SQLITE_OPEN_* flags. On failure *ppDb is empty and the
// result is the SQLite code; pstrError (may be null) receives SQLite's text.
[[nodiscard]] int OpenSqliteConnection(const std::string& strPath, int nFlags,
                                       CSqliteConnectionPtr* ppDb, std::string* pstrError);

// Runs SQL text that holds no values (schema, pragmas, transaction control). Never pass
// text that came from outside the program.
[[nodiscard]] int ExecSqlText(sqlite3* pDb, const char* pszSql);

// Reads the whole blob in one cell (table, column, row id) into *pOut through
// SQLite's incremental blob reading, so the bytes are held once, not also by SQLite.
// SQLITE_OK, or an error code with *pOut empty.
[[nodiscard]] int ReadSqliteBlob(sqlite3* pDb, const char* pszTable, const char* pszColumn, int64_t nRowId,
                                 std::string* pOut);

// One prepared statement. Values are bound, never spliced into the text. Text and blob
// bindings refer to the caller's bytes (no copy): they must stay alive until Reset() or
// the last Step(). A failed binding is remembered and returned by the next Step().
class CSqliteStatement {
public:
    CSqliteStatement() = default;

    [[nodiscard]] int Prepare(sqlite3* pDb, std::string_view strSql);
    [[nodiscard]] bool IsPrepared() const { return m_pStmt != nullptr; }
    void Finalize() { m_pStmt.reset(); }

    // Ready for new values: resets the statement and clears its bindings.
    void Reset();

    void BindInt64(int nIndex, int64_t nValue);
    void BindText(int nIndex, std::string_view strValue);
    void BindBlob(int nIndex, std::string_view bytes);
    void BindNull(int nIndex);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    [[nodiscard]] int Step();
    // Steps a statement that returns no rows: SQLITE_DONE, or an error code.
    [[nodiscard]] int Run();

    [[nodiscard]] int64_t ColumnInt64(int nColumn) const;
    [[nodiscard]] std::string ColumnText(int nColumn) const;
    [[nodiscard]] std::string ColumnBlob(int nColumn) const;
    [[nodiscard]] bool ColumnIsNull(int nColumn) const;

private:
    void KeepBindError(int nResult);

    CSqliteStatementPtr m_pStmt;
    int m_nBindError = SQLITE_OK;
};
