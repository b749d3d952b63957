/*
 * Holds one SQLite connection to a Notes database file and carries out each operation on it (open,
 * create, title, design, folders, saving and reading documents) as SQL, turning SQLite's result
 * codes into LNSTATUS values with a one-line reason in m_strLastError. Opening checks the file's
 * header before SQLite reads it, then compares its schema with one built in memory; a writable
 * connection runs in WAL mode. The fixed statements of kStatementSql are prepared on first use and
 * reset before each reuse. SaveNote leaves its transaction open in m_savePending until AddToFolder
 * adds the folder entry or another write, Close or the note's end commits it alone.
 */
#include "notes/lnapi/internal/notes_store.h"

#include "notes/lnapi/internal/folder_name_key.h"
#include "notes/lnapi/internal/note_data.h"
#include "notes/lnapi/internal/notes_file_check.h"
#include "notes/lnapi/internal/packed_items.h"
#include "notes/lnapi/internal/random_id.h"
#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <thread>

namespace {

// Milliseconds SQLite keeps retrying a locked database before a statement gives up with
// SQLITE_BUSY, which StatusOfSqlite reports as LNERR_DATABASE_BUSY; CheckpointAtClose sets it to 0
// for its own attempts.
constexpr int kBusyTimeoutMs = 5000;
// Random bytes behind each new replica id, for BuildEmptyDatabase and CopyFromTemplate alike.
constexpr int kReplicaIdBytes = 8;
// Pages in the write-ahead log that start a checkpoint (SQLite's default: 1000).
constexpr int kCheckpointPages = 4096;
// Tries of the closing checkpoint, and the pause between two: a failure may pass
// (space freed by another program).
constexpr int kCloseCheckpointAttempts = 3;
// With three attempts and no pause before the first, a close waits two pauses, 200 ms in all,
// before it reports the log as not copied.
constexpr auto kCloseCheckpointPause = std::chrono::milliseconds(100);

// Resets a kept statement when the scope ends, whichever way: a stepped statement left
// as it is would hold its read open until its next use.
class CStatementReset {
public:
    // Holds a reference: the statement must outlive the guard, as the kept statements of
    // m_arrStatements do.
    explicit CStatementReset(CSqliteStatement& statement) : m_stmtHeld(statement) {}
    ~CStatementReset() { m_stmtHeld.Reset(); }
    CStatementReset(const CStatementReset&) = delete;
    CStatementReset& operator=(const CStatementReset&) = delete;

private:
    CSqliteStatement& m_stmtHeld;
};

// The tables every schema version shares; the attachments table differs (see below).
constexpr const char* kCommonSchemaSql = R"sql(
CREATE TABLE database_info (
    info_id INTEGER PRIMARY KEY CHECK (info_id = 1),
    title TEXT NOT NULL,
    replica_id TEXT NOT NULL,
    created TEXT NOT NULL
);
CREATE TABLE design (
    design_id INTEGER PRIMARY KEY,
    class TEXT NOT NULL CHECK (class IN ('form', 'folder')),
    name TEXT NOT NULL,
    definition TEXT NOT NULL,
    UNIQUE (class, name)
);
CREATE TABLE notes (
    note_id INTEGER PRIMARY KEY,
    unid TEXT NOT NULL UNIQUE,
    created TEXT NOT NULL,
    modified TEXT NOT NULL,
    items BLOB NOT NULL
);
CREATE TABLE folders (
    folder_id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    columns TEXT NOT NULL,
    created TEXT NOT NULL,
    modified TEXT NOT NULL
);
CREATE TABLE folder_entries (
    folder_id INTEGER NOT NULL REFERENCES folders (folder_id),
    note_id INTEGER NOT NULL REFERENCES notes (note_id),
    PRIMARY KEY (folder_id, note_id)
) WITHOUT ROWID;
)sql";

// Version 3 keeps the media type and Content-ID of each attachment's part.
constexpr const char* kAttachmentsTableSql = R"sql(
CREATE TABLE attachments (
    attachment_id INTEGER PRIMARY KEY,
    note_id INTEGER NOT NULL REFERENCES notes (note_id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    created TEXT NOT NULL,
    modified TEXT NOT NULL,
    content BLOB NOT NULL,
    media_type TEXT NOT NULL DEFAULT '',
    content_id TEXT NOT NULL DEFAULT '',
    UNIQUE (note_id, position)
);
)sql";

// Version 2, which databases written before still have: opened and read as before.
constexpr const char* kAttachmentsTableV2Sql = R"sql(
CREATE TABLE attachments (
    attachment_id INTEGER PRIMARY KEY,
    note_id INTEGER NOT NULL REFERENCES notes (note_id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    created TEXT NOT NULL,
    modified TEXT NOT NULL,
    content BLOB NOT NULL,
    UNIQUE (note_id, position)
);
)sql";

// Only version 2 gets the attachments table without media_type and content_id; every other version
// gets the current one. VerifySchema compares the SQL text that sqlite_schema keeps with the text
// built here, so any change to these strings, spacing included, makes existing files fail to open
// as foreign or damaged.
std::string SchemaSql(int64_t nVersion)
{
    return std::string(kCommonSchemaSql) +
        (nVersion == kNotesStoreFirstReadSchemaVersion ? kAttachmentsTableV2Sql : kAttachmentsTableSql);
}

// Every object of a schema, in one order: its type, name, table and defining SQL.
constexpr const char* kSchemaObjectsSql =
    "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name";

// Indexed by EStatement through StatementIndex, so this order must follow the enum's; the
// static_assert in Prepared checks only the count. The V2 variants serve version 2 files: one
// inserts without the part's media type and Content-ID, the other selects '' in their place so
// both reads fill the same columns.
constexpr const char* kStatementSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "SELECT title, replica_id FROM database_info WHERE info_id = 1",
    "UPDATE database_info SET title = ?1 WHERE info_id = 1",
    "INSERT INTO design (class, name, definition) VALUES (?1, ?2, ?3)",
    "SELECT folder_id, name FROM folders WHERE name_key = ?1",
    "SELECT definition FROM design WHERE class = 'folder' ORDER BY design_id LIMIT 1",
    "INSERT INTO folders (name, name_key, columns, created, modified) VALUES (?1, ?2, ?3, ?4, ?4)",
    "UPDATE folders SET modified = ?2 WHERE folder_id = ?1",
    "INSERT OR IGNORE INTO folder_entries (folder_id, note_id) VALUES (?1, ?2)",
    "INSERT INTO notes (unid, created, modified, items) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE notes SET modified = ?2, items = ?3 WHERE note_id = ?1",
    "INSERT INTO attachments (note_id, position, name, size, created, modified, content, media_type, content_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
    "INSERT INTO attachments (note_id, position, name, size, created, modified, content) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "SELECT note_id, created, modified, items FROM notes WHERE unid = ?1",
    "SELECT position, name, size, created, modified, attachment_id, media_type, content_id "
    "FROM attachments WHERE note_id = ?1 ORDER BY position",
    "SELECT position, name, size, created, modified, attachment_id, '', '' "
    "FROM attachments WHERE note_id = ?1 ORDER BY position",
};

// A design definition or a folder's columns: one value per line.
std::string JoinLines(const std::vector<std::string>& vLines)
{
    // An empty vector joins to "", and so does a vector of one empty line; SplitLines reads either
    // back as no lines.
    std::string strJoined;
    for (size_t i = 0; i < vLines.size(); ++i) {
        if (i > 0) strJoined += '\n';
        strJoined += vLines[i];
    }
    return strJoined;
}

// Splits at each '\n', keeping empty lines: "a\n\nb" gives "a", "", "b", and "a\n" gives "a" and a
// trailing "".
LNText SplitLines(const std::string& strJoined)
{
    LNText lines;
    if (strJoined.empty()) return lines;
    size_t nStart = 0;
    for (;;) {
        // On the last line nEnd is npos, and substr then takes the rest of the text.
        const size_t nEnd = strJoined.find('\n', nStart);
        lines << LNString(strJoined.substr(nStart, nEnd - nStart));
        if (nEnd == std::string::npos) break;
        nStart = nEnd + 1;
    }
    return lines;
}

// The mask takes the primary code out of an extended one (an extended SQLITE_IOERR code lands in
// the SQLITE_IOERR case), so every extended code is mapped by its primary; a constraint failure,
// among others, falls to LNERR_DATABASE_ERROR.
LNSTATUS StatusOfSqlite(int nResult, int nSystemErrno)
{
    switch (nResult & 0xFF) {
    case SQLITE_FULL:
        return LNERR_DISK_FULL;
    case SQLITE_READONLY:
        return LNERR_READ_ONLY;
    case SQLITE_IOERR:
        // A failed write with ENOSPC from the system is a full disk as well; callers that know no
        // errno pass 0 and get LNERR_WRITE_FAILED.
        return nSystemErrno == ENOSPC ? LNERR_DISK_FULL : LNERR_WRITE_FAILED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return LNERR_DAMAGED_DATABASE;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return LNERR_DATABASE_BUSY;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return LNERR_ACCESS_DENIED;
    case SQLITE_TOOBIG:
        return LNERR_VALUE_TOO_LARGE;
    case SQLITE_NOMEM:
        return LNERR_OUT_OF_MEMORY;
    case SQLITE_CANTOPEN:
        // Callers that pass 0 for the errno always get LNERR_FILE_READ_FAILED here.
        if (nSystemErrno == ENOENT) return LNERR_FILE_NOT_FOUND;
        if (nSystemErrno == EACCES || nSystemErrno == EPERM) return LNERR_ACCESS_DENIED;
        return LNERR_FILE_READ_FAILED;
    default:
        return LNERR_DATABASE_ERROR;
    }
}

// Components of a folder key, so that "A\B" sorts right after "A" and before "A B".
bool FolderKeyLess(const std::string& strLeft, const std::string& strRight)
{
    // Backslash is 0x5C and would sort after the space (0x20) and every capital letter; replaced
    // by 0x01 it sorts below any printable byte. So "A" < "A\x01B" (a prefix) < "A B", as 0x01 <
    // 0x20.
    std::string strA = strLeft;
    std::string strB = strRight;
    std::replace(strA.begin(), strA.end(), '\\', '\x01');
    std::replace(strB.begin(), strB.end(), '\\', '\x01');
    return strA < strB;
}

// A failure is reported on one line: SQLite's check results come as several lines, the
// first of them "*** in database main ***".
std::string OneLine(std::string_view strText)
{
    std::string strLine;
    size_t nStart = 0;
    // The <= lets the part after the last '\n' (or the whole text when it holds none) be read; an
    // empty text yields one empty part and so "". Example: "*** in database main ***\nPage 5: x
    // \n" gives "Page 5: x".
    while (nStart <= strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string_view::npos) nEnd = strText.size();
        std::string_view strPart = strText.substr(nStart, nEnd - nStart);
        while (!strPart.empty() && (strPart.back() == '\r' || strPart.back() == ' ')) {
            strPart.remove_suffix(1);
        }
        // Blank lines and SQLite's "*** in database ..." heading are dropped; what is left is
        // joined by "; ".
        if (!strPart.empty() && !strPart.starts_with("*** in database ")) {
            if (!strLine.empty()) strLine += "; ";
            strLine += strPart;
        }
        nStart = nEnd + 1;
    }
    return strLine;
}

// What SQLite's check found, on one line: its first few problems and how many more.
std::string SummarizeCheck(std::string_view strCheck)
{
    constexpr size_t kShown = 3;
    std::string strSummary;
    size_t nProblems = 0;
    size_t nStart = 0;
    const std::string strLine = OneLine(strCheck);
    // Counts the "; "-separated parts of OneLine's text: five problems show the first three and
    // end in "; and 2 more"; an empty check text shows nothing.
    while (nStart < strLine.size()) {
        size_t nEnd = strLine.find("; ", nStart);
        if (nEnd == std::string::npos) nEnd = strLine.size();
        if (++nProblems <= kShown) {
            if (!strSummary.empty()) strSummary += "; ";
            strSummary += strLine.substr(nStart, nEnd - nStart);
        }
        // Skips the two characters of the separator; past the last part nStart goes beyond the
        // size and the loop ends.
        nStart = nEnd + 2;
    }
    if (nProblems > kShown) strSummary += "; and " + std::to_string(nProblems - kShown) + " more";
    return strSummary;
}

// The objects of a schema, one text each (see kSchemaObjectsSql).
int ReadSchemaObjects(sqlite3* pDb, std::vector<std::string>* pvObjects)
{
    // Both the schema built in memory and the file's schema come through this one query, sorted by
    // type and name, so equal schemas give equal vectors of texts.
    CSqliteStatement query;
    int nResult = query.Prepare(pDb, kSchemaObjectsSql);
    if (nResult != SQLITE_OK) return nResult;
    pvObjects->clear();
    while ((nResult = query.Step()) == SQLITE_ROW) {
        // Joined with the unit separator 0x1F so each object is one text compared whole; an object
        // without SQL text (such as an index made for a UNIQUE constraint) carries '' through the
        // coalesce.
        pvObjects->push_back(query.ColumnText(0) + '\x1F' + query.ColumnText(1) + '\x1F' +
                             query.ColumnText(2) + '\x1F' + query.ColumnText(3));
    }
    // Running to the end of the rows is success; any other step result is returned as it is.
    return nResult == SQLITE_DONE ? SQLITE_OK : nResult;
}

// "trigger \"x\"" of a schema object's text.
std::string DescribeSchemaObject(const std::string& strObject)
{
    // Takes the first two fields: "table\x1Fnotes\x1Fnotes\x1FCREATE..." gives table "notes".
    const size_t nType = strObject.find('\x1F');
    const size_t nName = strObject.find('\x1F', nType + 1);
    return strObject.substr(0, nType) + " \"" + strObject.substr(nType + 1, nName - nType - 1) + "\"";
}

// The process's file size limit (ulimit -f) when the file at strPath or its log is
// within a page or so of it: a write that failed there failed for that (with SIGXFSZ
// ignored; SQLite reports it as a failed write or a full disk, without the reason).
bool ReachedFileSizeLimit(const std::string& strPath, uint64_t* pnLimit)
{
    // The slack is 64 KiB, the largest SQLite page size. Example: a limit of 1,000,000 bytes and a
    // log of 950,000 bytes gives 950,000 + 65,536 >= 1,000,000, so the limit is named as the
    // reason.
    constexpr uint64_t kSlack = 65536;
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    // The database file and its write-ahead log are both checked, as a write to either may be the
    // one that failed.
    for (const std::string& strFile : {strPath, strPath + "-wal"}) {
        struct stat info {};
        if (::stat(strFile.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) + kSlack >= limit.rlim_cur) {
            *pnLimit = limit.rlim_cur;
            return true;
        }
    }
    return false;
}

bool PathExists(const std::string& strPath)
{
    struct stat info {};
    // lstat, so a symlink counts as present even when it dangles.
    return ::lstat(strPath.c_str(), &info) == 0;
}

// "file:" URI of a path, every byte but the unreserved ones percent-encoded.
std::string FileUri(const std::string& strPath)
{
    // Percent-encoding every byte but the unreserved ones keeps '?', '#' and '%' of a path from
    // being read as the URI's query or escapes: "/tmp/a b?.db" becomes "file:/tmp/a%20b%3F.db", to
    // which callers then add "?immutable=1". Bytes of 0x80 and above are encoded too.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strUri = "file:";
    for (const char c : strPath) {
        const auto n = static_cast<unsigned char>(c);
        if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || (n >= '0' && n <= '9') ||
            n == '/' || n == '.' || n == '-' || n == '_' || n == '~') {
            strUri += c;
        } else {
            strUri += '%';
            strUri += kHex[n >> 4];
            strUri += kHex[n & 0xF];
        }
    }
    return strUri;
}

} // namespace

CNoteData::~CNoteData()
{
    // A note dropped while its save waits for a folder entry commits that save without the entry;
    // the status is dropped, as a destructor cannot return it.
    if (Store) (void)Store->CommitPendingSave(this);
}

std::string CurrentUtcTimeText()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds divided by 10,000,000 give hundredths of a second, 0 to 99: 456,789,000 ns gives
    // 45.
    return LNDatetime::FromUnixTime(now.tv_sec, static_cast<int>(now.tv_nsec / 10000000))
        .GetText();
}

// Only keeps the path: no file is touched until OpenExisting, OpenTemplate or CreateExclusive.
CNotesStore::CNotesStore(std::string strPath) : m_strPath(std::move(strPath)) {}

// Close's status, including a checkpoint that could not finish, is lost here; callers who need it
// call Close themselves.
CNotesStore::~CNotesStore()
{
    (void)Close();
}

LNSTATUS CNotesStore::Fail(LNSTATUS nStatus, std::string_view strWhat, std::string_view strReason)
{
    // The message reads "what: reason (path)", such as "Cannot save the document: database or disk
    // is full (x.nsf)"; OneLine keeps it to one line.
    m_strLastError = std::string(strWhat) + ": " + OneLine(strReason) + " (" + m_strPath + ")";
    return nStatus;
}

LNSTATUS CNotesStore::FailSqlite(int nResult, std::string_view strWhat)
{
    // the connection's text and errno describe its last failure, which need not be this
    // one (a statement finalized since resets them)
    const bool bConnectionKnows = m_pDb && sqlite3_extended_errcode(m_pDb.get()) == nResult;
    const int nErrno = bConnectionKnows ? sqlite3_system_errno(m_pDb.get()) : 0;
    std::string strReason = bConnectionKnows ? sqlite3_errmsg(m_pDb.get()) : sqlite3_errstr(nResult);
    const int nPrimary = nResult & 0xFF;
    uint64_t nLimit = 0;
    // The file size limit is tested first, so LNERR_FILE_TOO_LARGE wins over the disk-full or
    // write-failed status SQLite's code alone would give.
    if ((nPrimary == SQLITE_IOERR || nPrimary == SQLITE_FULL) && ReachedFileSizeLimit(m_strPath, &nLimit)) {
        return Fail(LNERR_FILE_TOO_LARGE, strWhat,
                    "the file reached this process's file size limit (ulimit -f) of " + std::to_string(nLimit) +
                        " bytes");
    }
    // The system's errno text is added only for failed I/O and failed opens, where it says more
    // than SQLite's own text.
    if (nErrno != 0 && (nPrimary == SQLITE_IOERR || nPrimary == SQLITE_CANTOPEN)) {
        strReason += std::string(" [") + std::strerror(nErrno) + "]";
    }
    return Fail(StatusOfSqlite(nResult, nErrno), strWhat, strReason);
}

LNSTATUS CNotesStore::RequireOpen(std::string_view strWhat)
{
    if (m_pDb) return LNNOERROR;
    return Fail(LNERR_DATABASE_NOT_OPEN, strWhat, "the database is not open");
}

LNSTATUS CNotesStore::RequireWritable(std::string_view strWhat)
{
    // Returns the first status that is not LNNOERROR; the order is open, then writable, then the
    // pending save settled.
    if (const LNSTATUS nStatus = RequireOpen(strWhat)) return nStatus;
    if (m_bReadOnly) return Fail(LNERR_READ_ONLY, strWhat, "the database is open for reading only");
    // every other write comes after the save that waits for its folder entry
    return SettlePendingSave();
}

LNSTATUS CNotesStore::Prepared(EStatement nWhich, CSqliteStatement** ppStatement)
{
    static_assert(std::size(kStatementSql) == kStatementCount, "one text per statement");
    // Each EStatement has one kept statement; a failed prepare returns its status and *ppStatement
    // is left untouched.
    CSqliteStatement& statement = m_arrStatements[StatementIndex(nWhich)];
    if (!statement.IsPrepared()) {
        const int nResult = statement.Prepare(m_pDb.get(), kStatementSql[StatementIndex(nWhich)]);
        if (nResult != SQLITE_OK) return FailSqlite(nResult, "Cannot prepare a database query");
    } else {
        // A statement last stepped and left, as GetInfo does on failure, is reset here before its
        // new use.
        statement.Reset();
    }
    *ppStatement = &statement;
    return LNNOERROR;
}

int CNotesStore::RunWithoutValues(EStatement nWhich)
{
    // Returns SQLite's code, not an LNSTATUS, so EndTransaction and the other callers can pass it
    // on to FailSqlite; used for BEGIN IMMEDIATE and COMMIT, whose statement is reset at once so
    // none stays active.
    CSqliteStatement& statement = m_arrStatements[StatementIndex(nWhich)];
    int nResult = SQLITE_OK;
    if (!statement.IsPrepared()) nResult = statement.Prepare(m_pDb.get(), kStatementSql[StatementIndex(nWhich)]);
    if (nResult != SQLITE_OK) return nResult;
    nResult = statement.Run();
    statement.Reset();
    return nResult == SQLITE_DONE ? SQLITE_OK : nResult;
}

void CNotesStore::CloseConnection()
{
    // The statements belong to the connection and are finalized before it goes; the flags go back
    // to their closed values, so a later open starts from them.
    for (CSqliteStatement& statement : m_arrStatements) statement.Finalize();
    m_pDb.reset();
    m_bReadOnly = false;
    m_bReadHeld = false;
}

LNSTATUS CNotesStore::VerifyConnection()
{
    constexpr std::string_view kWhat = "Cannot open the database";
    CSqliteStatement query;
    // The order matters: the application id and the version come from the header, the schema must
    // match before quick_check and the title count read through it, and m_nSchemaVersion must be
    // set before VerifySchema builds the schema for that version.
    int nResult = query.Prepare(m_pDb.get(), "PRAGMA application_id");
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, kWhat);
    }
    if (query.ColumnInt64(0) != kNotesStoreApplicationId) {
        return Fail(LNERR_FOREIGN_DATABASE, kWhat, "it is another program's SQLite database");
    }
    nResult = query.Prepare(m_pDb.get(), "PRAGMA user_version");
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, kWhat);
    }
    const int64_t nVersion = query.ColumnInt64(0);
    // A version of 1 or more that this program does not read is newer or older (4 gives
    // LNERR_NEWER_SCHEMA, 1 gives LNERR_OLDER_SCHEMA); 0 or below is the version of a file whose
    // tables were never made.
    if (!IsReadableSchemaVersion(nVersion) && nVersion >= 1) {
        return Fail(nVersion > kNotesStoreSchemaVersion ? LNERR_NEWER_SCHEMA : LNERR_OLDER_SCHEMA,
                    kWhat, DescribeSchemaVersion(nVersion));
    }
    if (nVersion < 1) return Fail(LNERR_DAMAGED_DATABASE, kWhat, "tables of the database are missing");
    m_nSchemaVersion = nVersion;
    // the schema before anything reads through it
    if (const LNSTATUS nStatus = VerifySchema()) return nStatus;
    // quick_check returns "ok" in its first row when it finds nothing; otherwise its rows are the
    // problems, and only the first row is read here.
    nResult = query.Prepare(m_pDb.get(), "PRAGMA quick_check");
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, kWhat);
    }
    const std::string strCheck = query.ColumnText(0);
    if (strCheck != "ok") {
        return Fail(LNERR_DAMAGED_DATABASE, kWhat, "the file is damaged: " + SummarizeCheck(strCheck));
    }
    nResult = query.Prepare(m_pDb.get(), "SELECT count(*) FROM database_info");
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, kWhat);
    }
    // database_info's CHECK allows only info_id 1, so the count is 0 or 1; 0 means the title
    // record was lost.
    if (query.ColumnInt64(0) != 1) {
        return Fail(LNERR_DAMAGED_DATABASE, kWhat, "the database's title record is missing");
    }
    return LNNOERROR;
}

LNSTATUS CNotesStore::VerifySchema()
{
    constexpr std::string_view kWhat = "Cannot open the database";
    // ours, exactly as this program makes it: built afresh in memory to compare with
    CSqliteConnectionPtr pOurs;
    std::string strReason;
    // An in-memory database of the same schema version, made by the same SchemaSql text, gives the
    // exact objects expected.
    int nResult = OpenSqliteConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                                       &pOurs, &strReason);
    if (nResult == SQLITE_OK) nResult = ExecSqlText(pOurs.get(), SchemaSql(m_nSchemaVersion).c_str());
    std::vector<std::string> vExpected;
    if (nResult == SQLITE_OK) nResult = ReadSchemaObjects(pOurs.get(), &vExpected);
    // This failure is of the in-memory database, so the status is mapped with no errno and
    // SQLite's generic text for the code.
    if (nResult != SQLITE_OK) return Fail(StatusOfSqlite(nResult, 0), kWhat, sqlite3_errstr(nResult));

    std::vector<std::string> vFound;
    nResult = ReadSchemaObjects(m_pDb.get(), &vFound);
    if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);
    // Extra objects are checked before missing ones, so a file with both is reported as foreign,
    // not as damaged.
    for (const std::string& strObject : vFound) {
        if (std::find(vExpected.begin(), vExpected.end(), strObject) == vExpected.end()) {
            return Fail(LNERR_FOREIGN_DATABASE, kWhat,
                        "its schema holds " + DescribeSchemaObject(strObject) +
                            ", which this program does not make");
        }
    }
    for (const std::string& strObject : vExpected) {
        if (std::find(vFound.begin(), vFound.end(), strObject) == vFound.end()) {
            return Fail(LNERR_DAMAGED_DATABASE, kWhat,
                        "tables of the database are missing (" + DescribeSchemaObject(strObject) + ")");
        }
    }
    return LNNOERROR;
}

LNSTATUS CNotesStore::ConfigureForWriting()
{
    // Set on every connection this reaches, the read-only one included; a later CheckpointAtClose
    // sets it to 0.
    sqlite3_busy_timeout(m_pDb.get(), kBusyTimeoutMs);
    // A file SQLite may not write makes the connection read-only; it is then left in whatever
    // journal mode it has, and Close skips the checkpoint.
    m_bReadOnly = sqlite3_db_readonly(m_pDb.get(), "main") == 1;
    if (m_bReadOnly) return LNNOERROR;
    // WAL: a commit is one append to the log, and a process killed at any moment leaves
    // every committed transaction readable. synchronous=NORMAL syncs at checkpoints only:
    // a commit survives the death of the process (it is in the kernel's page cache), but
    // the last commits before a power loss or kernel crash may be lost (never the
    // file's consistency). FULL would add an fsync to every document saved.
    CSqliteStatement query;
    int nResult = query.Prepare(m_pDb.get(), "PRAGMA journal_mode = WAL");
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, "Cannot open the database for writing");
    }
    // journal_mode answers with the mode in force, so anything but "wal" means SQLite would not
    // switch.
    if (query.ColumnText(0) != "wal") {
        return Fail(LNERR_WRITE_FAILED, "Cannot open the database for writing",
                    "the write-ahead log cannot be used");
    }
    query.Finalize();
    // foreign_keys is off by default on each connection; on it, AddToFolder can tell a missing
    // folder or document by SQLITE_CONSTRAINT_FOREIGNKEY.
    nResult = ExecSqlText(m_pDb.get(), "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON");
    if (nResult != SQLITE_OK) return FailSqlite(nResult, "Cannot open the database for writing");
    // A checkpoint copies each page once however often the log holds it, and syncs the
    // log and the file: fewer, larger checkpoints copy the pages every save rewrites
    // (page 1, the last leaf of each table and index) and sync less often. The log grows
    // to about this many pages while the database is open (the most a power loss can
    // take back, see above; a killed process loses none of it); Close removes it.
    nResult = sqlite3_wal_autocheckpoint(m_pDb.get(), kCheckpointPages);
    if (nResult != SQLITE_OK) return FailSqlite(nResult, "Cannot open the database for writing");
    return LNNOERROR;
}

LNSTATUS CNotesStore::OpenExisting(bool bReadOnly)
{
    constexpr std::string_view kWhat = "Cannot open the database";
    // An open store is returned as it is, whatever bReadOnly asks for.
    if (m_pDb) return LNNOERROR;
    std::string strReason;
    // The header check only reads, so a file refused here is left without any log or index beside
    // it.
    if (const LNSTATUS nStatus = CheckNotesFileHeader(m_strPath, &strReason)) {
        return Fail(nStatus, kWhat, strReason);
    }
    const LNSTATUS nStatus = OpenVerified(bReadOnly);
    // On failure the connection is closed, so m_pDb is null again and a later open starts over.
    if (nStatus != LNNOERROR) CloseConnection();
    return nStatus;
}

LNSTATUS CNotesStore::OpenTemplate()
{
    constexpr std::string_view kWhat = "Cannot open the database";
    if (m_pDb) return LNNOERROR;
    std::string strReason;
    if (const LNSTATUS nStatus = CheckNotesFileHeader(m_strPath, &strReason)) {
        return Fail(nStatus, kWhat, strReason);
    }
    // read-only and immutable: SQLite makes no log and no index beside the file and
    // takes no lock, so nothing is ever left beside a template (one installed with the
    // program included), whoever copies it and however the copy ends
    const int nResult = OpenSqliteConnection(FileUri(m_strPath) + "?immutable=1",
                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &m_pDb, &strReason);
    // A failed open maps its code with no errno; the reason comes from OpenSqliteConnection.
    LNSTATUS nStatus = nResult == SQLITE_OK ? VerifyConnection() : Fail(StatusOfSqlite(nResult, 0), kWhat, strReason);
    // Set after the checks; on failure CloseConnection puts it back to false.
    m_bReadOnly = true;
    if (nStatus != LNNOERROR) CloseConnection();
    return nStatus;
}

LNSTATUS CNotesStore::OpenVerified(bool bReadOnly)
{
    constexpr std::string_view kWhat = "Cannot open the database";
    // No log and no journal beside the file: no process has it open for writing, and
    // no killed one left anything to recover.
    const bool bNothingToRecover = !PathExists(m_strPath + "-wal") && !PathExists(m_strPath + "-journal");
    // Opened for writing wherever the file allows it, even to read: only such a
    // connection rolls back a journal that a killed process left (a read-only one
    // refuses the file), and only it removes the log and its index when it closes.
    std::string strReason;
    // Opened by path, not URI, so the file's log and journal are found as SQLite names them.
    int nResult = OpenSqliteConnection(m_strPath, SQLITE_OPEN_READWRITE, &m_pDb, &strReason);
    if (nResult != SQLITE_OK) return Fail(StatusOfSqlite(nResult, 0), kWhat, strReason);
    if (sqlite3_db_readonly(m_pDb.get(), "main") == 1 && bNothingToRecover) {
        // A file this user may only read: SQLite would make the log's index beside it
        // (and leave it there), or fail where the folder cannot be written. With no log
        // to read, the file alone is the database.
        CloseConnection();
        nResult = OpenSqliteConnection(FileUri(m_strPath) + "?immutable=1",
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                       &m_pDb, &strReason);
        if (nResult != SQLITE_OK) return Fail(StatusOfSqlite(nResult, 0), kWhat, strReason);
    }
    // Set here for connections that only read; ConfigureForWriting sets it again for writing ones.
    sqlite3_busy_timeout(m_pDb.get(), kBusyTimeoutMs);
    if (const LNSTATUS nStatus = VerifyConnection()) return nStatus;
    // A requested read-only open and a file SQLite can only write to neither end here: query_only
    // makes every writing statement of this connection fail, and no journal mode is set, so the
    // file keeps its own.
    if (bReadOnly || sqlite3_db_readonly(m_pDb.get(), "main") == 1) {
        m_bReadOnly = true;
        nResult = ExecSqlText(m_pDb.get(), "PRAGMA query_only = 1");
        if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);
        return LNNOERROR;
    }
    return ConfigureForWriting();
}

// sqlite3_get_autocommit returns 0 only while a transaction is open, so a ROLLBACK is never sent
// outside one.
void CNotesStore::RollBackIfOpen()
{
    // SQLite may have rolled back already (a full disk does that)
    if (sqlite3_get_autocommit(m_pDb.get()) == 0) (void)ExecSqlText(m_pDb.get(), "ROLLBACK");
}

LNSTATUS CNotesStore::EndTransaction(int nResult, std::string_view strWhat)
{
    // nResult is the outcome of the work inside the transaction: only success is followed by the
    // COMMIT.
    if (nResult == SQLITE_OK) nResult = RunWithoutValues(EStatement::Commit);
    if (nResult == SQLITE_OK) return LNNOERROR;
    // FailSqlite runs before the rollback, while the connection's error still describes this
    // failure; the ROLLBACK would replace it.
    const LNSTATUS nStatus = FailSqlite(nResult, strWhat);
    RollBackIfOpen();
    return nStatus;
}

LNSTATUS CNotesStore::BuildEmptyDatabase()
{
    constexpr std::string_view kWhat = "Cannot create the database";
    // BEGIN IMMEDIATE takes the write lock at once, so no other connection can write between the
    // schema and the title record.
    int nResult = RunWithoutValues(EStatement::Begin);
    // Set before SchemaSql, which builds the schema of this version; the new file is always of the
    // current version.
    m_nSchemaVersion = kNotesStoreSchemaVersion;
    if (nResult == SQLITE_OK) nResult = ExecSqlText(m_pDb.get(), SchemaSql(m_nSchemaVersion).c_str());
    if (nResult == SQLITE_OK) {
        const std::string strPragmas =
            "PRAGMA application_id = " + std::to_string(kNotesStoreApplicationId) +
            "; PRAGMA user_version = " + std::to_string(kNotesStoreSchemaVersion);
        nResult = ExecSqlText(m_pDb.get(), strPragmas.c_str());
    }
    if (nResult == SQLITE_OK) {
        CSqliteStatement insert;
        nResult = insert.Prepare(m_pDb.get(),
                                 "INSERT INTO database_info (info_id, title, replica_id, created) "
                                 "VALUES (1, '', ?1, ?2)");
        const std::string strReplicaId = MakeRandomHexId(kReplicaIdBytes);
        const std::string strNow = CurrentUtcTimeText();
        if (nResult == SQLITE_OK) {
            insert.BindText(1, strReplicaId);
            insert.BindText(2, strNow);
            // Run's result is not kept; the connection's last error code stands for it.
            nResult = insert.Run() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_pDb.get());
        }
    }
    return EndTransaction(nResult, kWhat);
}

LNSTATUS CNotesStore::CopyFromTemplate(CNotesStore* pTemplate, bool bDesignOnly,
                                       bool bKeepReplicaId)
{
    constexpr std::string_view kWhat = "Cannot copy the template into the new database";
    sqlite3_backup* pBackup = sqlite3_backup_init(m_pDb.get(), "main", pTemplate->m_pDb.get(), "main");
    if (pBackup == nullptr) return FailSqlite(sqlite3_errcode(m_pDb.get()), kWhat);
    // A step of -1 copies every page in one call; finish is always called, as it frees the backup,
    // and the step's failure is reported before the finish's.
    const int nStep = sqlite3_backup_step(pBackup, -1);
    const int nFinish = sqlite3_backup_finish(pBackup);
    if (nStep != SQLITE_DONE) return FailSqlite(nStep, kWhat);
    if (nFinish != SQLITE_OK) return FailSqlite(nFinish, kWhat);
    // the copy has the template's schema, an older one included
    m_nSchemaVersion = pTemplate->m_nSchemaVersion;

    // The pages copied include the template's header, with its application id and user version.
    int nResult = RunWithoutValues(EStatement::Begin);
    if (nResult == SQLITE_OK && bDesignOnly) {
        // children first: the copy is made with foreign keys off (the default), and no
        // document, item, attachment or folder entry of the template may stay behind
        nResult = ExecSqlText(m_pDb.get(),
                              "DELETE FROM folder_entries; DELETE FROM attachments; "
                              "DELETE FROM notes");
    }
    if (nResult == SQLITE_OK) {
        CSqliteStatement update;
        // coalesce keeps the template's replica id when ?1 is bound to null (bKeepReplicaId);
        // otherwise the new random id replaces it. The created time is always now.
        nResult = update.Prepare(m_pDb.get(),
                                 "UPDATE database_info SET replica_id = coalesce(?1, replica_id), "
                                 "created = ?2");
        const std::string strReplicaId = MakeRandomHexId(kReplicaIdBytes);
        const std::string strNow = CurrentUtcTimeText();
        if (nResult == SQLITE_OK) {
            if (bKeepReplicaId) {
                update.BindNull(1);
            } else {
                update.BindText(1, strReplicaId);
            }
            update.BindText(2, strNow);
            nResult = update.Run() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_pDb.get());
        }
    }
    // VACUUM cannot run inside a transaction, so it follows the commit; should it fail,
    // CreateExclusive deletes the new file as long as it is still the one it made.
    if (const LNSTATUS nStatus = EndTransaction(nResult, kWhat)) return nStatus;
    // VACUUM rewrites the file, so that nothing of the template's documents remains even
    // in its free pages
    if (bDesignOnly && (nResult = ExecSqlText(m_pDb.get(), "VACUUM")) != SQLITE_OK) {
        return FailSqlite(nResult, kWhat);
    }
    return LNNOERROR;
}

LNSTATUS CNotesStore::CreateExclusive(CNotesStore* pTemplate, bool bDesignOnly,
                                      bool bKeepReplicaId)
{
    constexpr std::string_view kWhat = "Cannot create the database";
    // A store opens one database only; a second create on it is refused before any file is made.
    if (m_pDb) return Fail(LNERR_INVALID_ARGUMENT, kWhat, "the database is already open");
    // O_EXCL also refuses a symlink at the path, dangling or not
    const CFileDescriptor fd(::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666));
    // Each errno is matched on its own; one not listed stays LNERR_WRITE_FAILED.
    if (!fd.IsValid()) {
        const int nErrno = errno;
        LNSTATUS nStatus = LNERR_WRITE_FAILED;
        if (nErrno == EEXIST) nStatus = LNERR_FILE_EXISTS;
        if (nErrno == ENOENT || nErrno == ENOTDIR) nStatus = LNERR_FILE_NOT_FOUND;
        if (nErrno == EACCES || nErrno == EPERM) nStatus = LNERR_ACCESS_DENIED;
        if (nErrno == EROFS) nStatus = LNERR_READ_ONLY;
        if (nErrno == ENOSPC) nStatus = LNERR_DISK_FULL;
        if (nErrno == EISDIR) nStatus = LNERR_IS_DIRECTORY;
        return Fail(nStatus, kWhat, std::strerror(nErrno));
    }
    struct stat created {};
    (void)::fstat(fd.Get(), &created);

    // Compares device and inode of what is at the path now with the file made above: a path
    // replaced in between fails the test, and such a file is never deleted.
    auto IsStillOurFile = [&]() {
        struct stat now {};
        return ::lstat(m_strPath.c_str(), &now) == 0 && now.st_dev == created.st_dev &&
               now.st_ino == created.st_ino;
    };

    std::string strReason;
    LNSTATUS nStatus = LNNOERROR;
    // not SQLITE_OPEN_NOFOLLOW: it refuses a link anywhere in the path (a destination
    // reached through a linked folder); the file itself was made above without following
    // one, and IsStillOurFile checks it is still that file
    const int nResult = OpenSqliteConnection(m_strPath, SQLITE_OPEN_READWRITE, &m_pDb, &strReason);
    if (nResult != SQLITE_OK) {
        // A failed open falls through to the clean-up below, which removes the empty file made
        // above.
        nStatus = Fail(StatusOfSqlite(nResult, 0), kWhat, strReason);
    } else if (!IsStillOurFile()) {
        // The path no longer names the file made above, so nothing is deleted: whatever is there
        // now is left alone.
        nStatus = Fail(LNERR_FILE_EXISTS, kWhat, "the new file was replaced while being created");
        CloseConnection();
        return nStatus;
    }
    if (nStatus == LNNOERROR) {
        // WAL before the first page is written, for good: a file never switches its
        // journal mode again, so no kill can leave a journal to roll back
        int nWal = ExecSqlText(m_pDb.get(), "PRAGMA journal_mode = WAL");
        if (nWal == SQLITE_OK) {
            // A template is copied page by page; without one the schema and title record are built
            // from nothing.
            nStatus = pTemplate != nullptr ? CopyFromTemplate(pTemplate, bDesignOnly, bKeepReplicaId)
                                           : BuildEmptyDatabase();
        } else {
            nStatus = FailSqlite(nWal, kWhat);
        }
    }
    // The new database goes through the same checks an existing one gets on opening, then becomes
    // writable the same way.
    if (nStatus == LNNOERROR) nStatus = VerifyConnection();
    if (nStatus == LNNOERROR) nStatus = ConfigureForWriting();
    if (nStatus == LNNOERROR) {
        // the whole new database into the file itself, header included
        const int nCheckpoint = ExecSqlText(m_pDb.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
        if (nCheckpoint != SQLITE_OK) nStatus = FailSqlite(nCheckpoint, kWhat);
    }
    // m_bReadOnly was set by ConfigureForWriting: a new file SQLite cannot write counts as a
    // failed creation and is removed.
    if (nStatus == LNNOERROR && m_bReadOnly) {
        nStatus = Fail(LNERR_READ_ONLY, kWhat, "the new file cannot be written");
    }
    if (nStatus != LNNOERROR) {
        CloseConnection();
        // The new file and any journal, log or index SQLite made beside it are removed, so a
        // failed creation leaves nothing at the path.
        if (IsStillOurFile()) {
            ::unlink(m_strPath.c_str());
            for (const char* pszSuffix : {"-journal", "-wal", "-shm"}) {
                ::unlink((m_strPath + pszSuffix).c_str());
            }
        }
    }
    return nStatus;
}

LNSTATUS CNotesStore::Close()
{
    if (!m_pDb) return LNNOERROR;
    // A held read ends first and the waiting save is committed before the statements are finalized
    // and the log copied.
    EndRead();
    LNSTATUS nStatus = SettlePendingSave();
    for (CSqliteStatement& statement : m_arrStatements) statement.Finalize();
    // Only a writing connection checkpoints; a failed save's status is kept over the checkpoint's.
    if (!m_bReadOnly) {
        const LNSTATUS nCheckpoint = CheckpointAtClose();
        if (nStatus == LNNOERROR) nStatus = nCheckpoint;
    }
    // The connection closes whatever the steps before returned.
    CloseConnection();
    return nStatus;
}

LNSTATUS CNotesStore::CheckpointAtClose()
{
    // everything into the file and the log emptied, without waiting: while another
    // process has this database open it is busy, and the last one to close does it
    sqlite3_busy_timeout(m_pDb.get(), 0);
    int nResult = SQLITE_OK;
    for (int nAttempt = 0; nAttempt < kCloseCheckpointAttempts; ++nAttempt) {
        if (nAttempt > 0) std::this_thread::sleep_for(kCloseCheckpointPause);
        nResult = sqlite3_wal_checkpoint_v2(m_pDb.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        const int nPrimary = nResult & 0xFF;
        // Busy or locked means another connection still uses the log: this close succeeds and that
        // connection's close copies it. Any other failure is tried again, up to three times.
        if (nResult == SQLITE_OK || nPrimary == SQLITE_BUSY || nPrimary == SQLITE_LOCKED) return LNNOERROR;
    }
    // The file alone lacks what the log holds: the database is whole only with its log.
    return Fail(LNERR_DATABASE_INCOMPLETE, "Cannot copy the write-ahead log into the database",
                sqlite3_errmsg(m_pDb.get()));
}

LNSTATUS CNotesStore::SetSizeLimit(int64_t nMaxBytes)
{
    constexpr std::string_view kWhat = "Cannot set the size limit";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    if (nMaxBytes <= 0) return Fail(LNERR_INVALID_ARGUMENT, kWhat, "the limit must be positive");
    CSqliteStatement query;
    int nResult = query.Prepare(m_pDb.get(), "PRAGMA page_size");
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, kWhat);
    }
    // Whole pages that fit, at least one: 10,000,000 bytes with 4096-byte pages gives 2441 pages,
    // and 100 bytes gives 1.
    const int64_t nPages = std::max<int64_t>(1, nMaxBytes / query.ColumnInt64(0));
    // pragma arguments cannot be bound; this one is a number we formatted ourselves
    const std::string strSql = "PRAGMA max_page_count = " + std::to_string(nPages);
    // max_page_count answers with a row holding the limit in force, so a step without a row is a
    // failure.
    nResult = query.Prepare(m_pDb.get(), strSql);
    if (nResult != SQLITE_OK || (nResult = query.Step()) != SQLITE_ROW) {
        return FailSqlite(nResult, kWhat);
    }
    return LNNOERROR;
}

LNSTATUS CNotesStore::GetInfo(std::string* pstrTitle, std::string* pstrReplicaId)
{
    constexpr std::string_view kWhat = "Cannot read the database title";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    CSqliteStatement* pQuery = nullptr;
    // Either pointer may be null; that value is then not copied out.
    if (const LNSTATUS nStatus = Prepared(EStatement::GetInfo, &pQuery)) return nStatus;
    const int nResult = pQuery->Step();
    if (nResult != SQLITE_ROW) return FailSqlite(nResult, kWhat);
    if (pstrTitle != nullptr) *pstrTitle = pQuery->ColumnText(0);
    if (pstrReplicaId != nullptr) *pstrReplicaId = pQuery->ColumnText(1);
    // Reset only when the row was read; after a failure Prepared resets the statement before its
    // next use.
    pQuery->Reset();
    return LNNOERROR;
}

LNSTATUS CNotesStore::SetTitle(std::string_view strTitle)
{
    constexpr std::string_view kWhat = "Cannot set the database title";
    if (const LNSTATUS nStatus = RequireWritable(kWhat)) return nStatus;
    CSqliteStatement* pUpdate = nullptr;
    if (const LNSTATUS nStatus = Prepared(EStatement::SetTitle, &pUpdate)) return nStatus;
    // The update needs the one database_info row; its count is not checked here.
    pUpdate->BindText(1, strTitle);
    const int nResult = pUpdate->Run();
    pUpdate->Reset();
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    return LNNOERROR;
}

LNSTATUS CNotesStore::AddDesign(std::string_view strClass, std::string_view strName,
                                const std::vector<std::string>& vDefinition)
{
    constexpr std::string_view kWhat = "Cannot add a design element";
    if (const LNSTATUS nStatus = RequireWritable(kWhat)) return nStatus;
    for (const std::string& strLine : vDefinition) {
        // JoinLines and SplitLines use '\n' between values, so a value holding one would come back
        // as two.
        if (strLine.find('\n') != std::string::npos) {
            return Fail(LNERR_INVALID_ARGUMENT, kWhat, "a definition value holds a line break");
        }
    }
    const std::string strDefinition = JoinLines(vDefinition);
    CSqliteStatement* pInsert = nullptr;
    if (const LNSTATUS nStatus = Prepared(EStatement::AddDesign, &pInsert)) return nStatus;
    pInsert->BindText(1, strClass);
    pInsert->BindText(2, strName);
    pInsert->BindText(3, strDefinition);
    const int nResult = pInsert->Run();
    pInsert->Reset();
    // A second element of the same class and name fails design's UNIQUE constraint, which
    // StatusOfSqlite reports as LNERR_DATABASE_ERROR.
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    return LNNOERROR;
}

LNSTATUS CNotesStore::FindFolder(std::string_view strName, int64_t* pnFolderId,
                                 std::string* pstrStoredName)
{
    constexpr std::string_view kWhat = "Cannot look up a folder";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    // The same key CreateFolder stores in name_key, whose UNIQUE constraint allows one row at
    // most, so names differing only in case find the same folder.
    const std::string strKey = MakeFolderNameKey(strName);
    CSqliteStatement* pQuery = nullptr;
    if (const LNSTATUS nStatus = Prepared(EStatement::FindFolder, &pQuery)) return nStatus;
    pQuery->BindText(1, strKey);
    const int nResult = pQuery->Step();
    if (nResult == SQLITE_DONE) {
        pQuery->Reset();
        return Fail(LNERR_FOLDER_NOT_FOUND, kWhat, "no folder \"" + std::string(strName) + "\"");
    }
    if (nResult != SQLITE_ROW) return FailSqlite(nResult, kWhat);
    *pnFolderId = pQuery->ColumnInt64(0);
    // The name as it was created, in its own case, which may differ from strName.
    if (pstrStoredName != nullptr) *pstrStoredName = pQuery->ColumnText(1);
    pQuery->Reset();
    return LNNOERROR;
}

LNSTATUS CNotesStore::CreateFolder(std::string_view strName, int64_t* pnFolderId)
{
    constexpr std::string_view kWhat = "Cannot create a folder";
    if (const LNSTATUS nStatus = RequireWritable(kWhat)) return nStatus;
    CSqliteStatement* pQuery = nullptr;
    if (const LNSTATUS nStatus = Prepared(EStatement::FirstFolderDesign, &pQuery)) return nStatus;
    int nResult = pQuery->Step();
    if (nResult != SQLITE_ROW && nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    // A new folder takes its columns from the first folder design element by design_id; with none
    // its columns are empty.
    const std::string strColumns = nResult == SQLITE_ROW ? pQuery->ColumnText(0) : std::string();
    pQuery->Reset();

    const std::string strKey = MakeFolderNameKey(strName);
    const std::string strNow = CurrentUtcTimeText();
    CSqliteStatement* pInsert = nullptr;
    if (const LNSTATUS nStatus = Prepared(EStatement::CreateFolder, &pInsert)) return nStatus;
    pInsert->BindText(1, strName);
    pInsert->BindText(2, strKey);
    pInsert->BindText(3, strColumns);
    pInsert->BindText(4, strNow);
    nResult = pInsert->Run();
    pInsert->Reset();
    // A name whose key is taken already fails on name_key's UNIQUE constraint; it is reported with
    // the name asked for.
    if (nResult == SQLITE_CONSTRAINT_UNIQUE) {
        return Fail(LNERR_FOLDER_EXISTS, kWhat,
                    "a folder named \"" + std::string(strName) + "\" (ignoring case) exists");
    }
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    *pnFolderId = sqlite3_last_insert_rowid(m_pDb.get());
    return LNNOERROR;
}

LNSTATUS CNotesStore::TouchFolder(int64_t nFolderId)
{
    constexpr std::string_view kWhat = "Cannot save the folder";
    if (const LNSTATUS nStatus = RequireWritable(kWhat)) return nStatus;
    const std::string strNow = CurrentUtcTimeText();
    CSqliteStatement* pUpdate = nullptr;
    if (const LNSTATUS nStatus = Prepared(EStatement::TouchFolder, &pUpdate)) return nStatus;
    pUpdate->BindInt64(1, nFolderId);
    pUpdate->BindText(2, strNow);
    const int nResult = pUpdate->Run();
    pUpdate->Reset();
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    // An update of no row is a folder that no longer exists.
    if (sqlite3_changes(m_pDb.get()) != 1) {
        return Fail(LNERR_FOLDER_NOT_FOUND, kWhat, "the folder no longer exists");
    }
    return LNNOERROR;
}

LNSTATUS CNotesStore::AddToFolder(int64_t nFolderId, CNoteData* pNote)
{
    constexpr std::string_view kWhat = "Cannot add the document to the folder";
    // A note whose save is waiting gets its entry inside that transaction, before it is committed;
    // any other note must be saved already and its entry is a write on its own.
    const bool bWithSave = m_savePending.Note == pNote && pNote != nullptr;
    if (!bWithSave) {
        // For another note, RequireWritable first commits any save still waiting, so the entry is
        // written outside a transaction.
        if (const LNSTATUS nStatus = RequireWritable(kWhat)) return nStatus;
        if (pNote->NoteId == 0) return Fail(LNERR_NOTE_NOT_SAVED, kWhat, "the document has not been saved");
    }
    // A waiting save's id is in m_savePending only; pNote->NoteId is set by RecordSaved after the
    // commit.
    const int64_t nNoteId = bWithSave ? m_savePending.NoteId : pNote->NoteId;
    CSqliteStatement* pInsert = nullptr;
    LNSTATUS nStatus = Prepared(EStatement::AddToFolder, &pInsert);
    if (nStatus == LNNOERROR) {
        pInsert->BindInt64(1, nFolderId);
        // INSERT OR IGNORE: a document already in the folder stays there once, and the call
        // succeeds.
        pInsert->BindInt64(2, nNoteId);
        const int nResult = pInsert->Run();
        pInsert->Reset();
        // Only with foreign_keys on (ConfigureForWriting) does a missing folder or document fail
        // this way.
        if (nResult == SQLITE_CONSTRAINT_FOREIGNKEY) {
            nStatus = Fail(LNERR_NOTE_NOT_FOUND, kWhat, "the folder or the document no longer exists");
        } else if (nResult != SQLITE_DONE) {
            nStatus = FailSqlite(nResult, kWhat);
        }
    }
    if (!bWithSave) return nStatus;
    // the document and its entry: both or neither
    if (nStatus != LNNOERROR) {
        // A failed entry rolls back the saved document with it: neither reaches the file.
        DropPendingSave(pNote);
        return nStatus;
    }
    return SettlePendingSave();
}

void CNotesStore::DropPendingSave(const CNoteData* pNote)
{
    // Only the note the save belongs to may drop it.
    if (m_savePending.Note == nullptr || m_savePending.Note != pNote) return;
    m_savePending = CPendingSave();
    // The note's rows and attachments go with the transaction, and RecordSaved never ran, so a
    // save of it again inserts afresh.
    RollBackIfOpen();
}

LNSTATUS CNotesStore::CommitPendingSave(const CNoteData* pNote)
{
    // Another note's call leaves the waiting save alone.
    if (m_savePending.Note == nullptr || m_savePending.Note != pNote) return LNNOERROR;
    return SettlePendingSave();
}

LNSTATUS CNotesStore::SettlePendingSave()
{
    if (m_savePending.Note == nullptr) return LNNOERROR;
    // m_savePending is cleared before the commit, so a failed commit leaves no save waiting;
    // EndTransaction rolls that transaction back.
    CPendingSave pending = std::move(m_savePending);
    m_savePending = CPendingSave();
    if (const LNSTATUS nStatus = EndTransaction(SQLITE_OK, "Cannot save the document")) return nStatus;
    // The note gets its id and its attachments' ids only once their rows are committed.
    RecordSaved(pending.Note, pending.NoteId, pending.Now, pending.AttachmentIds);
    return LNNOERROR;
}

LNSTATUS CNotesStore::WriteNoteRows(CNoteData* pNote, const std::string& strNow,
                                    int64_t* pnNoteId, std::vector<int64_t>* pvNewIds)
{
    constexpr std::string_view kWhat = "Cannot save the document";
    // the items go into the document's own row: a save writes one row of one b-tree
    // (and the pages its bytes need), not a row per value
    std::string items;
    // The packed items must fit within kMaxStoredValueBytes together; a note that does not fit
    // writes no row.
    if (!PackItems(pNote->Items, kMaxStoredValueBytes, &items)) {
        return Fail(LNERR_VALUE_TOO_LARGE, kWhat, "the document's items together are too large");
    }
    CSqliteStatement* pStatement = nullptr;
    int nResult = SQLITE_DONE;
    // NoteId 0 means never saved: the row is inserted and gets its id from SQLite; otherwise the
    // row of that id is rewritten.
    if (pNote->NoteId == 0) {
        if (const LNSTATUS nStatus = Prepared(EStatement::InsertNote, &pStatement)) return nStatus;
        const std::string strCreated = pNote->Created.GetText();
        pStatement->BindText(1, pNote->Unid);
        pStatement->BindText(2, strCreated);
        pStatement->BindText(3, strNow);
        pStatement->BindBlob(4, items);
        nResult = pStatement->Run();
        pStatement->Reset();
        if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
        *pnNoteId = sqlite3_last_insert_rowid(m_pDb.get());
    } else {
        *pnNoteId = pNote->NoteId;
        if (const LNSTATUS nStatus = Prepared(EStatement::UpdateNote, &pStatement)) return nStatus;
        pStatement->BindInt64(1, *pnNoteId);
        pStatement->BindText(2, strNow);
        pStatement->BindBlob(3, items);
        nResult = pStatement->Run();
        pStatement->Reset();
        if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    }

    for (const CNoteAttachment& entry : pNote->Attachments) {
        if (entry.StoredId != 0) {
            // An attachment already stored is not written again; its id still goes into pvNewIds,
            // so there is one id per attachment, in the note's order, which RecordSaved relies on.
            pvNewIds->push_back(entry.StoredId);
            continue;
        }
        const LNAttachment& attachment = entry.Attachment;
        // a database of version 2 has no place for the part's media type and Content-ID
        const bool bPartInfo = m_nSchemaVersion != kNotesStoreFirstReadSchemaVersion;
        const EStatement nInsert = bPartInfo ? EStatement::InsertAttachment : EStatement::InsertAttachmentV2;
        if (const LNSTATUS nStatus = Prepared(nInsert, &pStatement)) return nStatus;
        const std::string strCreated = attachment.GetCreated().GetText();
        const std::string strModified = attachment.GetLastModified().GetText();
        pStatement->BindInt64(1, *pnNoteId);
        pStatement->BindInt64(2, attachment.GetPosition());
        pStatement->BindText(3, attachment.GetAttachmentName().GetBytes());
        pStatement->BindInt64(4, attachment.GetSize());
        pStatement->BindText(5, strCreated);
        pStatement->BindText(6, strModified);
        pStatement->BindBlob(7, attachment.GetContent());
        if (bPartInfo) {
            pStatement->BindText(8, attachment.GetMediaType());
            pStatement->BindText(9, attachment.GetContentId());
        }
        nResult = pStatement->Run();
        pStatement->Reset();
        if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
        pvNewIds->push_back(sqlite3_last_insert_rowid(m_pDb.get()));
    }
    return LNNOERROR;
}

LNSTATUS CNotesStore::SaveNote(CNoteData* pNote)
{
    constexpr std::string_view kWhat = "Cannot save the document";
    if (const LNSTATUS nStatus = RequireWritable(kWhat)) return nStatus;
    // The transaction is opened here and left open on success: m_savePending holds it until it is
    // settled or dropped.
    int nResult = RunWithoutValues(EStatement::Begin);
    if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);

    const std::string strNow = CurrentUtcTimeText();
    int64_t nNoteId = 0;
    std::vector<int64_t> vAttachmentIds;
    if (const LNSTATUS nStatus = WriteNoteRows(pNote, strNow, &nNoteId, &vAttachmentIds)) {
        RollBackIfOpen();
        return nStatus;
    }
    // Nothing is committed yet; the returned LNNOERROR means the rows are written in the open
    // transaction.
    m_savePending.Note = pNote;
    m_savePending.NoteId = nNoteId;
    m_savePending.Now = strNow;
    m_savePending.AttachmentIds = std::move(vAttachmentIds);
    return LNNOERROR;
}

void CNotesStore::RecordSaved(CNoteData* pNote, int64_t nNoteId, const std::string& strNow,
                              const std::vector<int64_t>& vAttachmentIds)
{
    pNote->NoteId = nNoteId;
    (void)pNote->Modified.SetText(strNow);
    for (size_t i = 0; i < pNote->Attachments.size(); ++i) {
        CNoteAttachment& entry = pNote->Attachments[i];
        if (entry.StoredId == 0) {
            // the bytes are in the database now; keep only what describes them
            const LNAttachment& old = entry.Attachment;
            // Built with no content, so the attachment's bytes are released; name, size, times,
            // position and part information stay.
            LNAttachment described(old.GetAttachmentName(), old.GetSize(), old.GetCreated(),
                                   old.GetLastModified(), nullptr);
            described.SetPosition(old.GetPosition());
            described.SetPartInfo(old.GetMediaType(), old.GetContentId());
            entry.Attachment = described;
        }
        // vAttachmentIds holds one id per attachment, in the same order, as WriteNoteRows builds
        // it.
        entry.StoredId = vAttachmentIds[i];
    }
}

LNSTATUS CNotesStore::ListFolders(std::vector<CStoredFolder>* pvFolders)
{
    constexpr std::string_view kWhat = "Cannot list the folders";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    CSqliteStatement query;
    int nResult = query.Prepare(
        m_pDb.get(),
        "SELECT f.name, f.name_key, f.columns, f.Created, f.Modified, "
        "(SELECT count(*) FROM folder_entries e WHERE e.folder_id = f.folder_id) FROM folders f");
    if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);
    // Sorted here by name_key with FolderKeyLess, so the order ignores case and puts "A\B" right
    // after "A".
    std::vector<std::pair<std::string, CStoredFolder>> vKeyed;
    while ((nResult = query.Step()) == SQLITE_ROW) {
        CStoredFolder folder;
        folder.Name = LNString(query.ColumnText(0));
        folder.Columns = SplitLines(query.ColumnText(2));
        if (folder.Created.SetText(query.ColumnText(3)) != LNNOERROR ||
            folder.Modified.SetText(query.ColumnText(4)) != LNNOERROR) {
            // One unreadable time stamp fails the whole list.
            return Fail(LNERR_DAMAGED_DATABASE, kWhat, "a folder's time stamp is unreadable");
        }
        folder.DocumentCount = query.ColumnInt64(5);
        vKeyed.emplace_back(query.ColumnText(1), std::move(folder));
    }
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    std::sort(vKeyed.begin(), vKeyed.end(),
              [](const auto& a, const auto& b) { return FolderKeyLess(a.first, b.first); });
    pvFolders->clear();
    for (auto& entry : vKeyed) pvFolders->push_back(std::move(entry.second));
    return LNNOERROR;
}

LNSTATUS CNotesStore::ListDesign(std::vector<CStoredDesign>* pvDesign)
{
    constexpr std::string_view kWhat = "Cannot list the design";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    CSqliteStatement query;
    // design_id order: the order the elements were added in.
    int nResult = query.Prepare(m_pDb.get(),
                                "SELECT class, name, definition FROM design ORDER BY design_id");
    if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);
    pvDesign->clear();
    while ((nResult = query.Step()) == SQLITE_ROW) {
        pvDesign->push_back(CStoredDesign{query.ColumnText(0), LNString(query.ColumnText(1)),
                                          SplitLines(query.ColumnText(2))});
    }
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    return LNNOERROR;
}

LNSTATUS CNotesStore::ListNoteUnids(const std::string* pstrFolderName,
                                    std::vector<std::string>* pvUnids)
{
    constexpr std::string_view kWhat = "Cannot list the documents";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    CSqliteStatement query;
    int nResult = SQLITE_OK;
    // A null folder name lists every document; otherwise the folder is looked up first and
    // LNERR_FOLDER_NOT_FOUND returned when it does not exist.
    if (pstrFolderName == nullptr) {
        nResult = query.Prepare(m_pDb.get(), "SELECT unid FROM notes ORDER BY note_id");
    } else {
        int64_t nFolderId = 0;
        if (const LNSTATUS nStatus = FindFolder(*pstrFolderName, &nFolderId, nullptr)) {
            return nStatus;
        }
        nResult = query.Prepare(m_pDb.get(),
                                "SELECT n.unid FROM folder_entries e JOIN notes n "
                                "ON n.note_id = e.note_id WHERE e.folder_id = ?1 ORDER BY n.note_id");
        query.BindInt64(1, nFolderId);
    }
    if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);
    pvUnids->clear();
    while ((nResult = query.Step()) == SQLITE_ROW) pvUnids->push_back(query.ColumnText(0));
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    return LNNOERROR;
}

LNSTATUS CNotesStore::ReadNote(std::string_view strUnid, bool bWithContent,
                               CStoredDocument* pDocument)
{
    constexpr std::string_view kWhat = "Cannot read the document";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    CSqliteStatement* pQuery = nullptr;
    // The document statement and the attachments statement are both kept ones, each guarded so it
    // is reset on every way out.
    if (const LNSTATUS nStatus = Prepared(EStatement::ReadNote, &pQuery)) return nStatus;
    // prepared once for every document read; reset on the way out, so no read stays open
    CStatementReset resetNote(*pQuery);
    CSqliteStatement& query = *pQuery;
    query.BindText(1, strUnid);
    int nResult = query.Step();
    if (nResult == SQLITE_DONE) {
        return Fail(LNERR_NOTE_NOT_FOUND, kWhat, "no document " + std::string(strUnid));
    }
    if (nResult != SQLITE_ROW) return FailSqlite(nResult, kWhat);
    CStoredDocument document;
    document.Unid = std::string(strUnid);
    const int64_t nNoteId = query.ColumnInt64(0);
    if (document.Created.SetText(query.ColumnText(1)) != LNNOERROR ||
        document.Modified.SetText(query.ColumnText(2)) != LNNOERROR) {
        return Fail(LNERR_DAMAGED_DATABASE, kWhat, "a time stamp is unreadable");
    }
    if (!UnpackItems(query.ColumnBlob(3), &document.Items)) {
        return Fail(LNERR_DAMAGED_DATABASE, kWhat, "the document's items are unreadable");
    }
    // Reset before the attachments are read, so the document's read does not stay open while they
    // are.
    query.Reset();

    CSqliteStatement* pAttachments = nullptr;
    // Version 2 files are read by the statement that returns '' for media type and Content-ID.
    if (const LNSTATUS nStatus = Prepared(m_nSchemaVersion == kNotesStoreFirstReadSchemaVersion
                                              ? EStatement::ReadAttachmentsV2
                                              : EStatement::ReadAttachments,
                                          &pAttachments))
        return nStatus;
    CStatementReset resetAttachments(*pAttachments);
    CSqliteStatement& attachments = *pAttachments;
    attachments.BindInt64(1, nNoteId);
    while ((nResult = attachments.Step()) == SQLITE_ROW) {
        LNDatetime created;
        LNDatetime modified;
        if (created.SetText(attachments.ColumnText(3)) != LNNOERROR ||
            modified.SetText(attachments.ColumnText(4)) != LNNOERROR) {
            return Fail(LNERR_DAMAGED_DATABASE, kWhat, "an attachment's time stamp is unreadable");
        }
        std::shared_ptr<const std::string> pContent;
        // Without content the attachment is described only: its content pointer stays null.
        if (bWithContent) {
            // read in place: a large attachment is then held once
            std::string strContent;
            const int nBlobResult =
                ReadSqliteBlob(m_pDb.get(), "attachments", "content", attachments.ColumnInt64(5), &strContent);
            if (nBlobResult != SQLITE_OK) return FailSqlite(nBlobResult, kWhat);
            pContent = std::make_shared<const std::string>(std::move(strContent));
        }
        LNAttachment attachment(LNString(attachments.ColumnText(1)), attachments.ColumnInt64(2), created,
                                modified, std::move(pContent));
        attachment.SetPosition(attachments.ColumnInt64(0));
        attachment.SetPartInfo(attachments.ColumnText(6), attachments.ColumnText(7));
        document.Attachments.push_back(std::move(attachment));
    }
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    *pDocument = std::move(document);
    return LNNOERROR;
}

LNSTATUS CNotesStore::BeginRead()
{
    constexpr std::string_view kWhat = "Cannot read the database";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    // Nothing to do while a read is held or another transaction is open, such as a waiting save;
    // that transaction already gives a consistent view.
    if (m_bReadHeld || sqlite3_get_autocommit(m_pDb.get()) == 0) return LNNOERROR;
    // a deferred transaction reads nothing until its first statement: one read takes the snapshot
    const int nResult = ExecSqlText(m_pDb.get(), "BEGIN; SELECT count(*) FROM database_info");
    if (nResult != SQLITE_OK) {
        RollBackIfOpen();
        return FailSqlite(nResult, kWhat);
    }
    // Set only once the snapshot is taken; EndRead then ends it and Close calls EndRead.
    m_bReadHeld = true;
    return LNNOERROR;
}

void CNotesStore::EndRead()
{
    if (!m_bReadHeld) return;
    // The flag is cleared first, so the read counts as ended even if the COMMIT fails and a
    // rollback has to end it.
    m_bReadHeld = false;
    // nothing was written in it: the end of a read cannot lose anything
    if (ExecSqlText(m_pDb.get(), "COMMIT") != SQLITE_OK) RollBackIfOpen();
}

LNSTATUS CNotesStore::CheckIntegrity(std::string* pstrResult)
{
    constexpr std::string_view kWhat = "Cannot check the database";
    if (const LNSTATUS nStatus = RequireOpen(kWhat)) return nStatus;
    CSqliteStatement query;
    int nResult = query.Prepare(m_pDb.get(), "PRAGMA integrity_check");
    if (nResult != SQLITE_OK) return FailSqlite(nResult, kWhat);
    std::string strResult;
    // integrity_check returns "ok" alone when it finds nothing; otherwise one row per problem,
    // joined here by line breaks.
    while ((nResult = query.Step()) == SQLITE_ROW) {
        if (!strResult.empty()) strResult += '\n';
        strResult += query.ColumnText(0);
    }
    if (nResult != SQLITE_DONE) return FailSqlite(nResult, kWhat);
    *pstrResult = OneLine(strResult);
    // The caller gets the one-line form in either case; the failure's reason is the shorter
    // summary.
    if (strResult != "ok") return Fail(LNERR_DAMAGED_DATABASE, kWhat, SummarizeCheck(strResult));
    return LNNOERROR;
}
