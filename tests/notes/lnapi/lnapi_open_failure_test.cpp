// Opening a file that is not a database of this program fails with its own status and a
// text naming the file, and leaves the file and its folder exactly as they were.

#include "lnapi_test_support.h"

#include <sqlite3.h>

#include <functional>

#include <sys/stat.h>

namespace {

// Byte offsets into the SQLite file header. The application id and user version are 4-byte
// big-endian fields, which is why PutBigEndian32 writes them.
constexpr size_t kApplicationIdOffset = 68;
constexpr size_t kUserVersionOffset = 60;
constexpr size_t kFileFormatWriteOffset = 18;  // 1: rollback journal, 2: WAL (and byte 19)

// A closed database holding a few documents (several pages), made through the layer.
std::string MakeDatabase(const std::string& strPath)
{
    // Builds the database through the library itself and returns the closed file's bytes. EXPECT
    // is used rather than ASSERT because GoogleTest's ASSERT cannot be used in a function that
    // returns a value.
    LNNotesSession session;
    LNDatabase database;
    EXPECT_EQ(session.Initialize(), LNNOERROR);
    EXPECT_EQ(session.CreateDatabase(strPath, &database), LNNOERROR) << database.GetLastErrorText();
    // Twenty documents of 3000 copies of one letter each, 'a' through 't', about 60000 bytes of
    // text. This gives the file the several pages that the truncating and page-overwriting rows
    // need.
    for (int i = 0; i < 20; ++i) {
        LNDocument document;
        EXPECT_EQ(database.CreateDocument(&document), LNNOERROR);
        LNText text;
        text << LNString(std::string(3000, static_cast<char>('a' + i)));
        document.CreateItem("Body", text, 0, 0);
        document.Save(0);
    }
    EXPECT_EQ(database.Close(), LNNOERROR);
    return ReadFileBytes(strPath);
}

// Writes nValue most significant byte first into the four bytes at nOffset, which must lie inside
// *pBytes. For example, 0x12345678 at offset 68 puts 0x12, 0x34, 0x56 and 0x78 into bytes 68 to
// 71.
void PutBigEndian32(std::string* pBytes, size_t nOffset, uint32_t nValue)
{
    for (int i = 0; i < 4; ++i) {
        (*pBytes)[nOffset + static_cast<size_t>(i)] = static_cast<char>((nValue >> (24 - 8 * i)) & 0xFF);
    }
}

// A valid database changed by SQL run through SQLite itself (as a crafted file would be).
std::function<void(const std::string&, const std::string&)> WithSql(const char* pszSql)
{
    // The returned maker copies the valid bytes to strPath and runs pszSql on that copy with plain
    // SQLite, so the file under test is one SQLite itself wrote. The pointer is captured, not the
    // text, so it must outlive the maker, as the string literals in the rows do.
    return [pszSql](const std::string& strPath, const std::string& strValid) {
        WriteFileBytes(strPath, strValid);
        sqlite3* pDb = nullptr;
        // ASSERT here returns only from the lambda, and the test then goes on with whatever is at
        // strPath.
        ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
        char* pszError = nullptr;
        const int nResult = sqlite3_exec(pDb, pszSql, nullptr, nullptr, &pszError);
        // sqlite3_exec fills pszError only on failure, hence the null check before streaming it.
        // sqlite3_free accepts a null pointer.
        EXPECT_EQ(nResult, SQLITE_OK) << (pszError != nullptr ? pszError : "");
        sqlite3_free(pszError);
        sqlite3_close(pDb);
    };
}

// One row of the table: a name for test output, a maker for what stands at the path, and the
// status that all three opening paths in the test must return.
struct COpenFailureCase {
    const char* pszName;
    // makes what stands at strPath; strValid holds a valid database's bytes to start from
    std::function<void(const std::string& strPath, const std::string& strValid)> make;
    LNSTATUS nExpected;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const COpenFailureCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

// The single test below runs once per row of Rows.
class NotesStoreOpenFailure : public ::testing::TestWithParam<COpenFailureCase> {};

TEST_P(NotesStoreOpenFailure, FailsClearlyAndChangesNothing)
{
    // The valid database is built in its own scratch directory so that the target directory holds
    // only what the row makes, and its listings before and after can be compared exactly.
    CScratchDir validDir;
    const std::string strValid = MakeDatabase(validDir.Join("valid.nsf"));
    // More than 8192 bytes, so the pages_overwritten loop, which starts at 4096 and runs while
    // below size minus 4096, touches at least one page.
    ASSERT_GT(strValid.size(), 8192U);

    CScratchDir dir;
    const std::string strPath = dir.Join("target.nsf");
    GetParam().make(strPath, strValid);
    // Taken after the row's maker and before any opening, so any file the three opening calls
    // leave behind, such as -wal, -shm or new.nsf, shows up as a difference.
    const std::vector<std::string> vBefore = dir.List();
    struct stat before {};
    // stat follows symlinks, so the missing and dangling_symlink rows give bExists false, and the
    // directory row exists but is not regular. For those rows, and for the empty file,
    // strBytesBefore stays empty and the byte comparison is skipped, which leaves only the listing
    // check.
    const bool bExists = ::stat(strPath.c_str(), &before) == 0;
    const std::string strBytesBefore = bExists && S_ISREG(before.st_mode) ? ReadFileBytes(strPath) : "";

    LNNotesSession session;
    ASSERT_EQ(session.Initialize(), LNNOERROR);
    LNDatabase database;
    // GetDatabase only binds the path and is required to succeed even for these targets, so the
    // failure has to come from Open.
    ASSERT_EQ(session.GetDatabase(strPath, &database), LNNOERROR);
    const LNSTATUS nStatus = database.Open();
    EXPECT_EQ(nStatus, GetParam().nExpected) << LNGetErrorMessageText(nStatus) << ": "
                                             << database.GetLastErrorText();
    EXPECT_FALSE(database.IsOpen());
    // The message must contain the path being opened.
    EXPECT_NE(database.GetLastErrorText().find(strPath), std::string::npos) << database.GetLastErrorText();
    // one line, and a reason
    EXPECT_EQ(database.GetLastErrorText().find('\n'), std::string::npos) << database.GetLastErrorText();
    for (const char* pszNoise : {"not an error", "***"}) {
        EXPECT_EQ(database.GetLastErrorText().find(pszNoise), std::string::npos) << database.GetLastErrorText();
    }
    // rfind with position 0 matches only at the start, so this requires the status's message text
    // not to begin with Unknown.
    EXPECT_NE(LNGetErrorMessageText(nStatus).rfind("Unknown", 0), 0U);

    // read-only opening (the reader, dump) checks the same way
    CNotesStoreReader reader;
    EXPECT_EQ(reader.Open(strPath), GetParam().nExpected) << reader.GetLastErrorText();

    // and a template that fails makes no new database
    LNDatabase copy;
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(1);
    // The same status is required here. That new.nsf stays absent is proven by the listing
    // comparison below.
    EXPECT_EQ(session.CreateDatabaseCopyOrReplica(strPath, "", dir.Join("new.nsf"), "", options, &copy),
              GetParam().nExpected);

    // Both listings are sorted, so equal vectors mean the same set of names.
    EXPECT_EQ(dir.List(), vBefore);
    if (!strBytesBefore.empty()) {
        EXPECT_TRUE(ReadFileBytes(strPath) == strBytesBefore) << "file changed";
    }
}

// The last argument names each instantiation after pszName, so the names must be unique and hold
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Rows, NotesStoreOpenFailure,
    ::testing::Values(
        COpenFailureCase{"missing", [](const std::string&, const std::string&) {}, LNERR_FILE_NOT_FOUND},
        COpenFailureCase{"directory", [](const std::string& p, const std::string&) { ::mkdir(p.c_str(), 0700); },
                         LNERR_IS_DIRECTORY},
        COpenFailureCase{"empty_file", [](const std::string& p, const std::string&) { WriteFileBytes(p, ""); },
                         LNERR_NOT_SQLITE_FILE},
        COpenFailureCase{"text_file",
                         [](const std::string& p, const std::string&) {
                             // Readable text with CRLF line ends and no SQLite header at all.
                             WriteFileBytes(p, "From: someone\r\nSubject: not a database\r\n\r\nbody\r\n");
                         },
                         LNERR_NOT_SQLITE_FILE},
        COpenFailureCase{"other_programs_sqlite",
                         [](const std::string& p, const std::string& valid) {
                             std::string bytes = valid;
                             // Zeroes only the application id and leaves everything else intact,
                             // so the file is a well-formed SQLite database that is still refused
                             // as foreign.
                             PutBigEndian32(&bytes, kApplicationIdOffset, 0);
                             WriteFileBytes(p, bytes);
                         },
                         LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"other_programs_sqlite_in_wal_mode",
                         [](const std::string& p, const std::string& valid) {
                             // SQLite would make -shm and -wal files beside this one
                             std::string bytes = valid;
                             // A nonzero application id that is still refused as foreign, with
                             // both format bytes set to 2. The listing comparison then catches any
                             // side file that opening would create.
                             PutBigEndian32(&bytes, kApplicationIdOffset, 0x12345678);
                             bytes[kFileFormatWriteOffset] = bytes[kFileFormatWriteOffset + 1] = 2;
                             WriteFileBytes(p, bytes);
                         },
                         LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"newer_schema",
                         [](const std::string& p, const std::string& valid) {
                             std::string bytes = valid;
                             // one past version 3, the newest this program writes
                             PutBigEndian32(&bytes, kUserVersionOffset, 4);
                             WriteFileBytes(p, bytes);
                         },
                         LNERR_NEWER_SCHEMA},
        COpenFailureCase{"older_schema_of_development_builds",
                         [](const std::string& p, const std::string& valid) {
                             std::string bytes = valid;
                             // Version 1, below the 3 this program writes, is reported as older
                             // rather than as damaged or foreign.
                             PutBigEndian32(&bytes, kUserVersionOffset, 1);
                             WriteFileBytes(p, bytes);
                         },
                         LNERR_OLDER_SCHEMA},
        COpenFailureCase{"truncated",
                         [](const std::string& p, const std::string& valid) {
                             // Keeps half the file plus 100 bytes. From 81920 bytes, for example,
                             // 41060 remain, so the cut falls 100 bytes into a 4096-byte page and
                             // every later page is gone.
                             WriteFileBytes(p, valid.substr(0, valid.size() / 2 + 100));
                         },
                         LNERR_DAMAGED_DATABASE},
        COpenFailureCase{"pages_overwritten",
                         [](const std::string& p, const std::string& valid) {
                             std::string bytes = valid;
                             // the tables' pages after the schema page: b-tree headers become garbage
                             for (size_t i = 4096; i < bytes.size() - 4096; i += 4096) {
                                 // Fills the first 64 bytes of each 4096-byte page from the second
                                 // up to, but not including, the last. With 81920 bytes that
                                 // covers the eighteen pages at offsets 4096 to 73728 and leaves
                                 // the final page alone.
                                 std::fill(bytes.begin() + static_cast<long>(i),
                                           bytes.begin() + static_cast<long>(i) + 64, '\x55');
                             }
                             WriteFileBytes(p, bytes);
                         },
                         LNERR_DAMAGED_DATABASE},
        COpenFailureCase{"first_page_overwritten",
                         [](const std::string& p, const std::string& valid) {
                             // the header stays, the schema's b-tree page behind it does not
                             std::string bytes = valid;
                             // Bytes 100 to 4095, the rest of the first page after the 100-byte
                             // file header.
                             std::fill(bytes.begin() + 100, bytes.begin() + 4096, '\x55');
                             WriteFileBytes(p, bytes);
                         },
                         LNERR_DAMAGED_DATABASE},
        // a schema that holds anything not ours is refused before anything runs
        COpenFailureCase{"trigger", WithSql("CREATE TRIGGER t AFTER INSERT ON notes BEGIN DELETE FROM notes; END"),
                         LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"view", WithSql("CREATE VIEW v AS SELECT * FROM notes"), LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"extra_index", WithSql("CREATE INDEX i ON notes (created)"), LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"extra_table", WithSql("CREATE TABLE extra (x)"), LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"changed_table", WithSql("ALTER TABLE notes ADD COLUMN extra"), LNERR_FOREIGN_DATABASE},
        COpenFailureCase{"missing_table", WithSql("DROP TABLE folder_entries"), LNERR_DAMAGED_DATABASE},
        COpenFailureCase{"dangling_symlink",
                         [](const std::string& p, const std::string&) {
                             // The link points at a name that does not exist, so stat fails and
                             // the row expects file-not-found. ASSERT here returns only from the
                             // maker.
                             ASSERT_EQ(::symlink((p + ".nowhere").c_str(), p.c_str()), 0);
                         },
                         LNERR_FILE_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
