// A write that fails (a full disk, a read-only file) reaches the writer as a thrown
// status, the failed document is not in the database, and every document saved before
// it is intact.

#include "sqlite_faults.h"
#include "lnapi_test_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

class NotesStoreWriteFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_session.Initialize(), LNNOERROR);
        ASSERT_EQ(m_session.CreateDatabase(m_strPath, &m_database), LNNOERROR) << m_database.GetLastErrorText();
    }

    // Saves a document with a Subject and an attachment of nBytes; returns its UNID.
    std::string SaveDocument(LNDatabase& database, int64_t nBytes)
    {
        WriteFileBytes(m_dir.Join("attachment.bin"), std::string(static_cast<size_t>(nBytes), 'x'));
        LNDocument document;
        EXPECT_EQ(database.CreateDocument(&document), LNNOERROR);
        LNText subject;
        subject << "saved";
        document.CreateItem("Subject", subject, 4, 0x20000);
        document.CreateAttachment(m_dir.Join("attachment.bin"), "", 1);
        document.Save(0);
        const std::string strUnid = document.GetUniversalID().GetBytes();
        // no folder entry follows: Close commits the save, and says when that failed
        if (const LNSTATUS nStatus = document.Close()) throw nStatus;
        return strUnid;
    }

    LNSTATUS StatusOfFailedSave(LNDatabase& database, int64_t nBytes)
    {
        try {
            (void)SaveDocument(database, nBytes);
        } catch (unsigned long nStatus) {
            return nStatus;
        }
        return LNNOERROR;
    }

    CScratchDir m_dir;
    std::string m_strPath = m_dir.Join("full.nsf");
    LNNotesSession m_session;
    LNDatabase m_database;
};

TEST_F(NotesStoreWriteFailure, FullDiskThrowsAndKeepsEarlierDocuments)
{
    std::vector<std::string> vSaved;
    for (int i = 0; i < 5; ++i) vSaved.push_back(SaveDocument(m_database, 2000));
    struct stat info {};
    ASSERT_EQ(::stat(m_strPath.c_str(), &info), 0);
    ASSERT_EQ(m_database.SetSizeLimit(info.st_size + 64 * 1024), LNNOERROR);

    EXPECT_EQ(StatusOfFailedSave(m_database, 1024 * 1024), LNERR_DISK_FULL);
    EXPECT_NE(m_database.GetLastErrorText().find("full"), std::string::npos) << m_database.GetLastErrorText();
    // the database stays usable for what fits
    vSaved.push_back(SaveDocument(m_database, 1000));
    ASSERT_EQ(m_database.Close(), LNNOERROR);

    int64_t nCount = 0;
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_strPath, vSaved, "", &nCount));
    EXPECT_EQ(nCount, static_cast<int64_t>(vSaved.size()));
}

// A disk that fills once the saves are in the write-ahead log: the checkpoint at Close
// cannot copy them into the file. Close tries again, then says the database is
// incomplete and keeps the log, which holds every document.
TEST_F(NotesStoreWriteFailure, CloseThatCannotCopyTheLogSaysTheDatabaseIsIncomplete)
{
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CSqliteFaults disk;  // before the opening: SQLite picks a connection's files then
    ASSERT_EQ(m_database.Open(), LNNOERROR) << m_database.GetLastErrorText();
    std::vector<std::string> vSaved;
    for (int i = 0; i < 3; ++i) vSaved.push_back(SaveDocument(m_database, 2000));

    disk.FailDatabaseWrites(-1);
    EXPECT_EQ(m_database.Close(), LNERR_DATABASE_INCOMPLETE);
    EXPECT_GE(disk.FailedWrites(), 3) << "the checkpoint is tried three times";
    EXPECT_NE(m_database.GetLastErrorText().find("full"), std::string::npos) << m_database.GetLastErrorText();
    EXPECT_FALSE(ReadFileBytes(m_strPath + "-wal").empty());

    disk.FailDatabaseWrites(0);
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_strPath, vSaved, ""));
}

TEST_F(NotesStoreWriteFailure, CloseCopiesTheLogWhenASecondTrySucceeds)
{
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CSqliteFaults disk;
    ASSERT_EQ(m_database.Open(), LNNOERROR) << m_database.GetLastErrorText();
    const std::string strUnid = SaveDocument(m_database, 2000);

    disk.FailDatabaseWrites(1);
    EXPECT_EQ(m_database.Close(), LNNOERROR) << m_database.GetLastErrorText();
    EXPECT_EQ(disk.FailedWrites(), 1);
    EXPECT_NE(::access((m_strPath + "-wal").c_str(), F_OK), 0) << "the log is gone";
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_strPath, {strUnid}, ""));
}

// A file size limit (ulimit -f), with SIGXFSZ ignored as the programs run: the write
// that passes it fails, that document fails with the reason, and the process goes on.
TEST_F(NotesStoreWriteFailure, FileSizeLimitFailsTheDocumentNotTheProcess)
{
    std::vector<std::string> vSaved;
    for (int i = 0; i < 3; ++i) vSaved.push_back(SaveDocument(m_database, 2000));
    ASSERT_EQ(m_database.Close(), LNNOERROR);

    const pid_t nPid = ::fork();
    if (nPid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        LNDatabase database;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || m_session.GetDatabase(m_strPath, &database) != LNNOERROR ||
            database.Open() != LNNOERROR) {
            ::_exit(2);
        }
        LNSTATUS nStatus = LNNOERROR;
        for (int i = 0; i < 50 && nStatus == LNNOERROR; ++i) nStatus = StatusOfFailedSave(database, 64 * 1024);
        const std::string strText = database.GetLastErrorText();
        std::fprintf(stderr, "%s\n", strText.c_str());
        ::_exit(nStatus == LNERR_FILE_TOO_LARGE && strText.find("ulimit -f") != std::string::npos ? 0 : 1);
    }
    int nWaitStatus = 0;
    ASSERT_EQ(::waitpid(nPid, &nWaitStatus, 0), nPid);
    EXPECT_TRUE(WIFEXITED(nWaitStatus) && WEXITSTATUS(nWaitStatus) == 0) << "wait status " << nWaitStatus;
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_strPath, vSaved, ""));
}

TEST_F(NotesStoreWriteFailure, ReadOnlyOpeningThrowsOnSave)
{
    const std::vector<std::string> vSaved = {SaveDocument(m_database, 100)};
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    const std::string strBefore = ReadFileBytes(m_strPath);

    LNDatabase database;
    ASSERT_EQ(m_session.GetDatabase(m_strPath, &database), LNNOERROR);
    ASSERT_EQ(database.Open(LNDBOPEN_READ_ONLY), LNNOERROR);
    EXPECT_TRUE(database.IsReadOnly());
    EXPECT_EQ(StatusOfFailedSave(database, 100), LNERR_READ_ONLY);
    EXPECT_EQ(database.SetTitle("changed"), LNERR_READ_ONLY);
    LNViewFolder folder;
    EXPECT_EQ(database.CreateFolder("Inbox", &folder), LNERR_READ_ONLY);
    ASSERT_EQ(database.Close(), LNNOERROR);

    EXPECT_TRUE(ReadFileBytes(m_strPath) == strBefore);
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_strPath, vSaved, ""));
}

// A file the process may not write: by its mode for an ordinary user, by the immutable
// attribute for root (whom modes do not stop). Undone when the test ends.
class CReadOnlyFile {
public:
    explicit CReadOnlyFile(const std::string& strPath) : m_strPath(strPath)
    {
        if (::geteuid() != 0) {
            m_bDone = ::chmod(strPath.c_str(), 0444) == 0;
            return;
        }
        m_bImmutable = SetImmutable(true);
        m_bDone = m_bImmutable;
    }
    ~CReadOnlyFile()
    {
        if (m_bImmutable) (void)SetImmutable(false);
        (void)::chmod(m_strPath.c_str(), 0644);
    }
    [[nodiscard]] bool IsDone() const { return m_bDone; }

private:
    bool SetImmutable(bool bOn)
    {
        const int nFd = ::open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (nFd < 0) return false;
        int nFlags = 0;
        bool bOk = ::ioctl(nFd, FS_IOC_GETFLAGS, &nFlags) == 0;
        nFlags = bOn ? (nFlags | FS_IMMUTABLE_FL) : (nFlags & ~FS_IMMUTABLE_FL);
        bOk = bOk && ::ioctl(nFd, FS_IOC_SETFLAGS, &nFlags) == 0;
        ::close(nFd);
        return bOk;
    }

    std::string m_strPath;
    bool m_bDone = false;
    bool m_bImmutable = false;
};

TEST_F(NotesStoreWriteFailure, ReadOnlyFileOpensForReadingAndThrowsOnSave)
{
    const std::vector<std::string> vSaved = {SaveDocument(m_database, 100), SaveDocument(m_database, 200)};
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    const std::string strBefore = ReadFileBytes(m_strPath);
    {
        const CReadOnlyFile readOnly(m_strPath);
        if (!readOnly.IsDone()) GTEST_SKIP() << "this file system cannot make the file read-only";

        LNDatabase database;
        ASSERT_EQ(m_session.GetDatabase(m_strPath, &database), LNNOERROR);
        ASSERT_EQ(database.Open(), LNNOERROR) << database.GetLastErrorText();
        EXPECT_TRUE(database.IsReadOnly());
        EXPECT_EQ(StatusOfFailedSave(database, 100), LNERR_READ_ONLY);
        ASSERT_EQ(database.Close(), LNNOERROR);
        EXPECT_TRUE(ReadFileBytes(m_strPath) == strBefore);
    }
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_strPath, vSaved, ""));
}

} // namespace
