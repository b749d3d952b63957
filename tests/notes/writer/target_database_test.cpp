/*
 * Tests how a conversion run prepares its output. A run folder is named EML2NSFConversion_ plus an
 * unpadded day-month-year-hour-minute-second stamp. MakeRunFolder creates that folder owner-only
 * under the next free suffix, and ReleaseRunFolder later gives it the umask mode. The target
 * database is created from the template beside the binary, or an existing database is opened
 * instead. GetFolderForItem finds or makes folders, and the tests cover names differing only in
 * case, a busy database, two concurrent processes and a closed database. Each fixture test
 * initialises its own Notes session and works in a scratch directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "lnapi_test_support.h"
#include "sqlite_faults.h"
#include "notes/target_database.h"
#include "platform/utf_convert.h"
#include "writer_test_support.h"

namespace {

// One row: the date and time as usually written (full year, month 1 to 12) and the stamp expected
// for it.
struct StampCase {
    const char* name;
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    std::string stamp;
};

class RunFolderStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(RunFolderStamp, HasNoLeadingZeros)
{
    const StampCase& row = GetParam();
    // Zero-initialised, so the tm fields not set below (weekday, day of year, DST flag) stay 0.
    std::tm local{};
    // tm counts years from 1900 and months from 0, so for example 2016 and 3 become 116 and 2.
    local.tm_year = row.nYear - 1900;
    local.tm_mon = row.nMonth - 1;
    local.tm_mday = row.nDay;
    local.tm_hour = row.nHour;
    local.tm_min = row.nMinute;
    local.tm_sec = row.nSecond;
    EXPECT_EQ(FormatRunFolderStamp(local), row.stamp);
    // The path is the given directory (ending in a slash), the prefix, the stamp and a trailing
    // slash.
    EXPECT_EQ(BuildRunFolderPath("/out/", local), "/out/EML2NSFConversion_" + row.stamp + "/");
}

// For example, 5 March 2016 at 09:07:03 gives "5-3-2016-9-7-3": day, month, year, hour, minute and
// second, separated by hyphens with no padding.
INSTANTIATE_TEST_SUITE_P(Rows, RunFolderStamp, ::testing::Values(
    StampCase{"new_year_eve", 2016, 12, 31, 23, 5, 9, "31-12-2016-23-5-9"},
    StampCase{"single_digits", 2016, 3, 5, 9, 7, 3, "5-3-2016-9-7-3"},
    StampCase{"midnight", 2020, 1, 1, 0, 0, 0, "1-1-2020-0-0-0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixed local time of 5 March 2016, 09:07:03 (tm_mon 2 is March), whose stamp is 5-3-2016-9-7-3.
// The tests below build their expected folder names from it.
std::tm RunTime()
{
    std::tm local{};
    local.tm_year = 2016 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 3;
    return local;
}

// Uses lstat so that a symlink is reported as itself and fails the S_ISDIR check, instead of
// reporting the folder it points to. Also requires the effective user to own the folder. Returns
// only the permission bits, with the file type masked off.
mode_t ModeOf(const std::string& strPath)
{
    struct stat info {};
    EXPECT_EQ(::lstat(strPath.c_str(), &info), 0) << strPath;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << strPath;
    EXPECT_EQ(info.st_uid, ::geteuid()) << strPath;
    return info.st_mode & 07777;
}

// The run makes its folder itself: whatever already has its name (a folder someone else
// made, a link, a file, the folder of a run in the same second) is left alone, and the
// next free name is taken.
TEST(RunFolder, IsMadeByTheRunUnderTheNextFreeName)
{
    CScratchDir dir;
    // Target of the symlink below; it must stay empty, showing nothing was created through the
    // link.
    CScratchDir elsewhere;
    const std::string strBase = dir.Join("EML2NSFConversion_5-3-2016-9-7-3");
    // Occupies the base name, -2 (a symlink) and -3 (a regular file), so the first free name is
    // -4.
    ASSERT_EQ(::mkdir(strBase.c_str(), 0777), 0);
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (strBase + "-2").c_str()), 0);
    WriteFileBytes(strBase + "-3", "x");

    std::string strRunFolder;
    std::string strError;
    ASSERT_TRUE(MakeRunFolder(dir.Path() + "/", RunTime(), strRunFolder, strError)) << strError;
    EXPECT_EQ(strRunFolder, strBase + "-4/");
    EXPECT_EQ(ModeOf(strBase + "-4"), 0700U) << "owner-only while the run goes on";
    std::string strSecondRun;
    // Another run in the same second finds -4 taken and must take -5.
    ASSERT_TRUE(MakeRunFolder(dir.Path() + "/", RunTime(), strSecondRun, strError)) << strError;
    EXPECT_EQ(strSecondRun, strBase + "-5/");
    EXPECT_TRUE(elsewhere.List().empty());
    EXPECT_EQ(ReadFileBytes(strBase + "-3"), "x");

    // The umask can only be read by setting it, so the old value is restored at once. With umask
    // 022, for example, the released folder is expected at 0755.
    const mode_t nUmask = ::umask(022);
    ::umask(nUmask);
    ReleaseRunFolder(strRunFolder);
    EXPECT_EQ(ModeOf(strBase + "-4"), 0777U & ~nUmask) << "the usual mode once the run is over";

    // A destination whose parent is missing must fail, and the error text must name the path.
    EXPECT_FALSE(MakeRunFolder(dir.Join("missing/"), RunTime(), strRunFolder, strError));
    EXPECT_NE(strError.find("missing"), std::string::npos) << strError;
}

TEST(TemplatePath, IsBesideTheRunningProgram)
{
    // The template must be sample.nsf in the directory given by ORVANE_BIN_DIR.
    EXPECT_EQ(GetTemplatePath(), std::string(ORVANE_BIN_DIR) + "/sample.nsf");
}

class TargetDatabase : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp stops the test before its body runs.
    void SetUp() override { ASSERT_EQ(m_session.Initialize(800, 0, nullptr, 1, nullptr), LNNOERROR); }

    // Returns void so that ASSERT can be used inside it. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop when it fails. It always writes output.nsf in m_dir.
    void CreateOutputDatabase(LNDatabase& database)
    {
        ASSERT_EQ(CreateNewDatabase(m_session, GetTemplatePath(), m_dir.Join("output.nsf"), database, m_strError),
                  LNNOERROR)
            << m_strError;
    }

    // Declared before m_session, so it is destroyed after it: the session ends before the scratch
    // directory is removed.
    CScratchDir m_dir;
    LNNotesSession m_session;
    std::string m_strError;
};

// A new database takes the template's design, gets the title "MyDatabase" and has no documents. It
// is closed before its file is read back by path.
TEST_F(TargetDatabase, NewDatabaseIsADesignCopyTitledMyDatabase)
{
    LNDatabase database;
    const std::string strPath = m_dir.Join("output.nsf");
    ASSERT_EQ(CreateNewDatabase(m_session, GetTemplatePath(), strPath, database, m_strError), LNNOERROR)
        << m_strError;
    EXPECT_EQ(database.GetTitle().GetBytes(), "MyDatabase");
    (void)database.Close();
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(strPath, content));
    EXPECT_TRUE(content.vecAllUnids.empty());
}

// Neither a symlink nor an existing regular file at the target path may be replaced or written
// through. Both must fail with an error message, and both the link target and the file keep their
// bytes.
TEST_F(TargetDatabase, NewDatabaseNeverWritesThroughWhatStandsAtItsPath)
{
    const std::string strTarget = m_dir.Join("victim");
    WriteFileBytes(strTarget, "keep me");
    ASSERT_EQ(::symlink(strTarget.c_str(), m_dir.Join("linked.nsf").c_str()), 0);
    WriteFileBytes(m_dir.Join("plain.nsf"), "a file");

    for (const char* pszName : {"linked.nsf", "plain.nsf"}) {
        LNDatabase database;
        EXPECT_NE(CreateNewDatabase(m_session, GetTemplatePath(), m_dir.Join(pszName), database, m_strError),
                  LNNOERROR)
            << pszName;
        EXPECT_FALSE(m_strError.empty());
    }
    EXPECT_EQ(ReadFileBytes(strTarget), "keep me");
    EXPECT_EQ(ReadFileBytes(m_dir.Join("plain.nsf")), "a file");
}

// Only the database file and the run folder must not be links: a destination reached
// through a linked folder is fine. A database that cannot be made leaves no run folder.
TEST_F(TargetDatabase, RunDatabaseThroughALinkedDestinationOrNoRunFolder)
{
    CScratchDir real;
    // m_dir/linked points at real, so the destination is reached through a link while the run
    // folder and database inside it are not links.
    ASSERT_EQ(::symlink(real.Path().c_str(), m_dir.Join("linked").c_str()), 0);
    std::string strRunFolder;
    {
        LNDatabase database;
        ASSERT_EQ(CreateRunDatabase(m_session, GetTemplatePath(), m_dir.Join("linked/"), RunTime(), strRunFolder,
                                    database, m_strError),
                  LNNOERROR)
            << m_strError;
        // The returned folder path keeps the linked spelling, while the folder itself is created
        // inside real.
        EXPECT_EQ(strRunFolder, m_dir.Join("linked/EML2NSFConversion_5-3-2016-9-7-3/"));
        EXPECT_EQ(database.GetTitle().GetBytes(), "MyDatabase");
        (void)database.Close();
    }
    EXPECT_EQ(real.List(), std::vector<std::string>{"EML2NSFConversion_5-3-2016-9-7-3"});
    CDatabaseContent content;
    EXPECT_TRUE(ReadDatabaseContent(real.Path() + "/EML2NSFConversion_5-3-2016-9-7-3/output.nsf", content));

    LNDatabase failed;
    // A missing template must fail. real still lists only the first folder, so no -2 folder is
    // left behind even though the run time is the same.
    EXPECT_NE(CreateRunDatabase(m_session, m_dir.Join("no-template.nsf"), real.Path() + "/", RunTime(),
                                strRunFolder, failed, m_strError),
              LNNOERROR);
    EXPECT_FALSE(m_strError.empty());
    EXPECT_EQ(real.List(), std::vector<std::string>{"EML2NSFConversion_5-3-2016-9-7-3"});
}

TEST_F(TargetDatabase, NewDatabaseWithoutTemplateFails)
{
    LNDatabase database;
    // m_dir holds no sample.nsf, so the template path does not exist.
    EXPECT_NE(CreateNewDatabase(m_session, m_dir.Join("sample.nsf"), m_dir.Join("output.nsf"), database, m_strError),
              LNNOERROR);
    EXPECT_FALSE(m_strError.empty());
}

TEST_F(TargetDatabase, ExistingDatabaseKeepsItsTitle)
{
    const std::string strPath = m_dir.Join("mine.nsf");
    {
        LNDatabase database;
        ASSERT_EQ(m_session.CreateDatabase(strPath, &database), LNNOERROR);
        ASSERT_EQ(database.SetTitle("Team archive"), LNNOERROR);
        (void)database.Close();
    }
    LNDatabase database;
    ASSERT_EQ(OpenExistingDatabase(m_session, strPath, database, m_strError), LNNOERROR) << m_strError;
    EXPECT_EQ(database.GetTitle().GetBytes(), "Team archive");
}

TEST_F(TargetDatabase, ExistingPathThatIsNoDatabaseFailsAndStaysUnchanged)
{
    WriteFileBytes(m_dir.Join("notes.txt"), "just text, not a database");
    ASSERT_EQ(::mkdir(m_dir.Join("folder.nsf").c_str(), 0700), 0);
    // Covers a text file, a directory with an .nsf name and an absent path. Each must fail with a
    // message and leave the database unopened. The listing afterwards shows that nothing was
    // created, for example no missing.nsf.
    for (const char* pszName : {"notes.txt", "folder.nsf", "missing.nsf"}) {
        LNDatabase database;
        EXPECT_NE(OpenExistingDatabase(m_session, m_dir.Join(pszName), database, m_strError), LNNOERROR) << pszName;
        EXPECT_FALSE(m_strError.empty()) << pszName;
        EXPECT_FALSE(database.IsOpen()) << pszName;
    }
    EXPECT_EQ(ReadFileBytes(m_dir.Join("notes.txt")), "just text, not a database");
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"folder.nsf", "notes.txt"}));
}

// Notes folder names ignore case: a name that differs from another only in case gets a
// folder of its own, and the same names find the same folders again in a later run,
// whatever their order then.
TEST_F(TargetDatabase, FolderNamesDifferingOnlyInCaseEachGetTheirOwn)
{
    // The first name keeps its spelling, and the later ones get " (2)" and " (3)". strApart holds
    // the name that was assigned when it differs from the request and is empty otherwise. It
    // starts as "stale" to show that each call overwrites it.
    const std::vector<std::u16string> vNames = {u"Mail\\Inbox", u"MAIL\\inbox", u"mail\\INBOX"};
    const std::vector<std::string> vFolders = {"Mail\\Inbox", "MAIL\\inbox (2)", "mail\\INBOX (3)"};
    const std::vector<std::u16string> vApart = {u"", u"MAIL\\inbox (2)", u"mail\\INBOX (3)"};
    LNDatabase database;
    ASSERT_NO_FATAL_FAILURE(CreateOutputDatabase(database));
    int nCounter = 0;
    // The second pass, in order 2, 0, 1, must find each name's folder again rather than number it
    // anew. For example, "mail\\INBOX" still maps to " (3)".
    for (const std::vector<size_t>& vOrder : {std::vector<size_t>{0, 1, 2}, std::vector<size_t>{2, 0, 1}}) {
        for (const size_t i : vOrder) {
            LNViewFolder folder;
            std::u16string strApart = u"stale";
            ASSERT_EQ(GetFolderForItem(database, vNames[i], folder, nCounter, &strApart), LNNOERROR);
            EXPECT_EQ(folder.GetName().GetBytes(), vFolders[i]);
            EXPECT_EQ(strApart, vApart[i]);
        }
    }
    // The counter stays 0 because no fallback name was ever needed.
    EXPECT_EQ(nCounter, 0);
    LNViewFolder found;
    // A lookup in yet another case reaches the single existing "(2)" folder.
    ASSERT_EQ(database.GetViewFolder("mail\\inbox (2)", &found), LNNOERROR);
    EXPECT_EQ(found.GetName().GetBytes(), "MAIL\\inbox (2)") << "one folder per name";
}

// Another writer holds the database past every wait: the folder's messages must fail,
// never go into "Folder #N" or any other folder.
TEST_F(TargetDatabase, BusyDatabaseGivesNoFolderAndNoFallback)
{
    CSqliteFaults faults;  // the busy waits take no time
    LNDatabase database;
    ASSERT_NO_FATAL_FAILURE(CreateOutputDatabase(database));
    int nCounter = 0;
    LNViewFolder folder;
    ASSERT_EQ(GetFolderForItem(database, u"Made", folder, nCounter), LNNOERROR);

    // Holds a write lock on the database file from outside this session until the holder goes out
    // of scope.
    CWriteLockHolder lock(m_dir.Join("output.nsf"));
    ASSERT_TRUE(lock.IsHeld());
    // The busy error must be returned as is, and the folder must be closed rather than left on
    // "Made".
    EXPECT_EQ(GetFolderForItem(database, u"New", folder, nCounter), LNERR_DATABASE_BUSY);
    EXPECT_FALSE(folder.IsOpen()) << "still pointing at " << folder.GetName().GetBytes();
    EXPECT_EQ(nCounter, 0) << "no fallback folder was tried";
    // Under the same lock, a folder made earlier can still be found.
    EXPECT_EQ(GetFolderForItem(database, u"Made", folder, nCounter), LNNOERROR) << "a folder made before is found";
}

// Two runs into one database at once, each finding or creating the same folders: every
// name gives one folder, found by both; none falls back to "Folder #N".
TEST_F(TargetDatabase, TwoRunsAtOnceShareEachFolder)
{
    constexpr int kFolders = 300;
    const std::string strPath = m_dir.Join("output.nsf");
    {
        LNDatabase database;
        ASSERT_NO_FATAL_FAILURE(CreateOutputDatabase(database));
        (void)database.Close();
    }
    // The pipe is a start barrier. Each child blocks in read until every write end is closed, and
    // then read returns 0. Each child closes its own copy first and the parent closes its copies
    // after forking both, since an open write end anywhere would keep read waiting.
    int startFds[2];
    ASSERT_EQ(::pipe(startFds), 0);
    std::vector<pid_t> vRuns;
    for (int nRun = 0; nRun < 2; ++nRun) {
        const pid_t nPid = ::fork();
        // Child exit codes: 100 means the open failed, 101 means a folder was not opened, and 102
        // means a fallback name was used. _exit leaves without running the inherited test state's
        // teardown.
        if (nPid == 0) {
            ::close(startFds[1]);
            LNDatabase database;
            std::string strError;
            if (OpenExistingDatabase(m_session, strPath, database, strError) != LNNOERROR)
                ::_exit(100);
            char c = 0;
            (void)::read(startFds[0], &c, 1);  // both start together, when the pipe closes
            int nCounter = 0;
            for (int n = 0; n < kFolders; ++n) {
                LNViewFolder folder;
                (void)GetFolderForItem(database, u"Run\\Folder " + Utf8ToUtf16(std::to_string(n)), folder, nCounter);
                if (!folder.IsOpen())
                    ::_exit(101);
            }
            (void)database.Close();
            ::_exit(nCounter == 0 ? 0 : 102);
        }
        vRuns.push_back(nPid);
    }
    ::close(startFds[0]);
    ::close(startFds[1]);
    for (const pid_t nPid : vRuns) {
        int nStatus = 0;
        ASSERT_EQ(::waitpid(nPid, &nStatus, 0), nPid);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
    }
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(strPath, content));
    // Exactly 300 folders means each name produced one folder that both runs share, and none of
    // them may start with "Folder #".
    EXPECT_EQ(content.mapFolders.size(), static_cast<size_t>(kFolders));
    for (const auto& [strName, vDocuments] : content.mapFolders)
        EXPECT_EQ(strName.rfind("Folder #", 0), std::string::npos) << strName;
}

// Closing the database makes every folder creation fail. The call must then return an error, leave
// the counter at 0, and close the folder still open from "First".
TEST_F(TargetDatabase, FolderThatCannotBeMadeNeverFallsBackToThePreviousOne)
{
    LNDatabase database;
    ASSERT_NO_FATAL_FAILURE(CreateOutputDatabase(database));
    int nCounter = 0;
    LNViewFolder folder;
    ASSERT_EQ(GetFolderForItem(database, u"First", folder, nCounter), LNNOERROR);
    ASSERT_TRUE(folder.IsOpen());
    // the folder cannot be made in a database that went away, nor any other folder
    (void)database.Close();
    EXPECT_NE(GetFolderForItem(database, u"Second", folder, nCounter), LNNOERROR);
    EXPECT_EQ(nCounter, 0) << "a failing database is no reason for a fallback folder";
    EXPECT_FALSE(folder.IsOpen()) << "still pointing at " << folder.GetName().GetBytes();
}

} // namespace
