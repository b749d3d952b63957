// What a process killed at a bad moment leaves behind still opens, whole: a rollback
// journal of an older file's last transaction, a log and its index owned by another user,
// and a document saved just before its folder entry.

#include "lnapi_test_support.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr int kDocuments = 12;
constexpr const char* kFolderName = "Inbox";

std::string BodyOf(int nDocument)
{
    return std::string(3000, static_cast<char>('a' + nDocument));
}

// Creates a database with kDocuments documents in kFolderName, left open in database;
// their universal IDs.
std::vector<std::string> WriteDocuments(const std::string& strPath, LNDatabase& database)
{
    LNNotesSession session;
    EXPECT_EQ(session.Initialize(), LNNOERROR);
    EXPECT_EQ(session.CreateDatabase(strPath, &database), LNNOERROR) << database.GetLastErrorText();
    LNViewFolder folder;
    EXPECT_EQ(database.CreateFolder(kFolderName, &folder), LNNOERROR);
    std::vector<std::string> vUnids;
    for (int i = 0; i < kDocuments; ++i) {
        LNDocument document;
        EXPECT_EQ(database.CreateDocument(&document), LNNOERROR);
        LNText text;
        text << LNString(BodyOf(i));
        document.CreateItem("Body", text, 0, 0);
        document.Save(0);
        folder.FolderAddDocument(document);
        vUnids.push_back(document.GetUniversalID().GetBytes());
    }
    return vUnids;
}

// Runs body in a child process; body ends it with _exit (as a kill would end it: no
// destructor, no close) or returns false. The child's exit status.
int RunInChild(const std::function<bool()>& body)
{
    const pid_t nPid = ::fork();
    if (nPid == 0) {
        (void)body();
        ::_exit(1);
    }
    int nStatus = 0;
    ::waitpid(nPid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

::testing::AssertionResult HoldsOriginalBodies(const std::string& strPath, const std::vector<std::string>& vUnids)
{
    if (auto result = CheckStoreHoldsDocuments(strPath, vUnids, kFolderName); !result) return result;
    CNotesStoreReader reader;
    if (reader.Open(strPath) != LNNOERROR) return ::testing::AssertionFailure() << reader.GetLastErrorText();
    for (size_t i = 0; i < vUnids.size(); ++i) {
        CStoredDocument document;
        if (reader.ReadDocument(vUnids[i], false, &document) != LNNOERROR) {
            return ::testing::AssertionFailure() << reader.GetLastErrorText();
        }
        const std::vector<LNString>* pvValues =
            document.Items.empty() ? nullptr : &document.Items[0].GetText().GetValues();
        const std::string strBody = pvValues != nullptr && pvValues->size() == 1 ? (*pvValues)[0].GetBytes() : "";
        if (strBody != BodyOf(static_cast<int>(i))) {
            return ::testing::AssertionFailure() << "document " << i << " changed";
        }
    }
    return ::testing::AssertionSuccess();
}

// An older build closed its files in rollback-journal mode, so a kill in the middle of a
// transaction left a hot journal beside the file (and pages of the transaction in it).
// Whoever opens the file next, to write or only to read, gets the database as it was
// before that transaction.
TEST(NotesStoreAfterKill, LeftRollbackJournalIsRolledBack)
{
    CScratchDir made;
    const std::string strMade = made.Join("made.nsf");
    std::vector<std::string> vUnids;
    {
        LNDatabase database;
        vUnids = WriteDocuments(strMade, database);
        ASSERT_EQ(database.Close(), LNNOERROR);
    }
    // the older layout of the file on disk, and a transaction caught halfway: its
    // changed pages already in the file (a cache of two pages spills them), its journal
    // beside it; the copies are what a kill at that moment leaves
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strMade.c_str(), &pDb), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pDb, "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN; "
                                "UPDATE notes SET items = zeroblob(length(items))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(pDb);
    const std::string strFile = ReadFileBytes(strMade);
    const std::string strJournal = ReadFileBytes(strMade + "-journal");
    sqlite3_close(pDb);
    ASSERT_FALSE(strJournal.empty());

    for (const bool bReadOnly : {false, true}) {
        SCOPED_TRACE(bReadOnly ? "opened for reading" : "opened for writing");
        CScratchDir dir;
        const std::string strPath = dir.Join("killed.nsf");
        WriteFileBytes(strPath, strFile);
        WriteFileBytes(strPath + "-journal", strJournal);
        LNNotesSession session;
        ASSERT_EQ(session.Initialize(), LNNOERROR);
        LNDatabase database;
        ASSERT_EQ(session.GetDatabase(strPath, &database), LNNOERROR);
        const LNSTATUS nStatus = database.Open(bReadOnly ? LNDBOPEN_READ_ONLY : 0);
        ASSERT_EQ(nStatus, LNNOERROR) << database.GetLastErrorText();
        EXPECT_EQ(database.IsReadOnly(), bReadOnly);
        ASSERT_EQ(database.Close(), LNNOERROR);
        EXPECT_TRUE(HoldsOriginalBodies(strPath, vUnids));
        EXPECT_EQ(dir.List(), std::vector<std::string>({"killed.nsf"}));
    }
}

// A kill leaves the log and its index beside the file, owned by the user who ran it;
// another user who may read them reads the database (and is told the real reason when
// they may not), and reads it too once it is closed (in WAL mode, with no log).
TEST(NotesStoreAfterKill, AnotherUserReadsTheLogOfAKilledRun)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
    CScratchDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string strPath = dir.Join("killed.nsf");
    const int nWriter = RunInChild([&]() -> bool {
        LNDatabase database;
        WriteDocuments(strPath, database);
        ::_exit(0);
    });
    ASSERT_EQ(nWriter, 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"killed.nsf", "killed.nsf-shm", "killed.nsf-wal"}));
    for (const char* pszSuffix : {"", "-wal", "-shm"}) ::chmod((strPath + pszSuffix).c_str(), 0644);

    const int nReader = RunInChild([&]() -> bool {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            std::perror("setuid");
            return false;
        }
        CNotesStoreReader reader;
        std::vector<std::string> vRead;
        const bool bRead = reader.Open(strPath) == LNNOERROR && reader.ListDocuments(&vRead) == LNNOERROR;
        if (!bRead) std::fprintf(stderr, "%s\n", reader.GetLastErrorText().c_str());
        const bool bAll = vRead.size() == static_cast<size_t>(kDocuments);
        if (bRead && !bAll) std::fprintf(stderr, "%zu documents read\n", vRead.size());
        ::_exit(bRead && bAll ? 0 : 1);
    });
    EXPECT_EQ(nReader, 0);

    // a log they may not read: refused, with that reason on one line
    ASSERT_EQ(::chmod((strPath + "-wal").c_str(), 0600), 0);
    const int nRefused = RunInChild([&]() -> bool {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
        CNotesStoreReader reader;
        if (reader.Open(strPath) == LNNOERROR) return false;
        const std::string strText = reader.GetLastErrorText();
        std::fprintf(stderr, "refused: %s\n", strText.c_str());
        const bool bClear = strText.find("No such file") == std::string::npos &&
                            strText.find('\n') == std::string::npos &&
                            strText.find("ermission denied") != std::string::npos;
        ::_exit(bClear ? 0 : 1);
    });
    EXPECT_EQ(nRefused, 0);

    // closed cleanly (the log copied into the file and gone), in a folder that user
    // cannot write: read from the file alone, leaving nothing beside it
    {
        CNotesStoreReader recovered;
        ASSERT_EQ(recovered.Open(strPath), LNNOERROR) << recovered.GetLastErrorText();
    }
    ASSERT_EQ(dir.List(), std::vector<std::string>{"killed.nsf"});
    const int nClosedReader = RunInChild([&]() -> bool {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
        CNotesStoreReader reader;
        std::vector<std::string> vRead;
        const bool bRead = reader.Open(strPath) == LNNOERROR && reader.ListDocuments(&vRead) == LNNOERROR;
        if (!bRead) std::fprintf(stderr, "%s\n", reader.GetLastErrorText().c_str());
        ::_exit(bRead && vRead.size() == static_cast<size_t>(kDocuments) ? 0 : 1);
    });
    EXPECT_EQ(nClosedReader, 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"killed.nsf"});
}

// The writer's calls are Save, then FolderAddDocument: the document and its entry are
// committed together, so a kill between them stores neither, and a failed entry undoes
// the save.
TEST(NotesStoreAfterKill, DocumentIsStoredOnlyWithItsFolderEntry)
{
    CScratchDir dir;
    const std::string strPath = dir.Join("inbox.nsf");
    std::vector<std::string> vUnids;
    {
        LNDatabase database;
        vUnids = WriteDocuments(strPath, database);
        ASSERT_EQ(database.Close(), LNNOERROR);
    }
    LNNotesSession session;
    ASSERT_EQ(session.Initialize(), LNNOERROR);

    // killed between the two calls
    const int nKilled = RunInChild([&]() -> bool {
        LNDatabase database;
        LNDocument document;
        if (session.GetDatabase(strPath, &database) != LNNOERROR || database.Open() != LNNOERROR ||
            database.CreateDocument(&document) != LNNOERROR) {
            return false;
        }
        LNText subject;
        subject << "killed before its folder entry";
        document.CreateItem("Subject", subject, 0, 0);
        document.Save(0);
        ::_exit(document.IsNewNote() ? 1 : 0);
    });
    ASSERT_EQ(nKilled, 0);
    int64_t nCount = 0;
    EXPECT_TRUE(CheckStoreHoldsDocuments(strPath, vUnids, kFolderName, &nCount));
    EXPECT_EQ(nCount, kDocuments);

    // the entry fails: the document is not kept; saved and never listed: it is kept
    LNDatabase database;
    ASSERT_EQ(session.GetDatabase(strPath, &database), LNNOERROR);
    ASSERT_EQ(database.Open(), LNNOERROR) << database.GetLastErrorText();
    LNDocument unfiled;
    ASSERT_EQ(database.CreateDocument(&unfiled), LNNOERROR);
    unfiled.Save(0);
    LNViewFolder notOpen;
    EXPECT_THROW(notOpen.FolderAddDocument(unfiled), unsigned long);
    EXPECT_TRUE(unfiled.IsNewNote());
    LNDocument unlisted;
    ASSERT_EQ(database.CreateDocument(&unlisted), LNNOERROR);
    LNText subject;
    subject << "never listed";
    unlisted.CreateItem("Subject", subject, 0, 0);
    unlisted.Save(0);
    ASSERT_EQ(database.Close(), LNNOERROR);
    EXPECT_TRUE(CheckStoreHoldsDocuments(strPath, {unlisted.GetUniversalID().GetBytes()}, "", &nCount));
    EXPECT_EQ(nCount, kDocuments + 1);
}

} // namespace
