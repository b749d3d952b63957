#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "lnapi_test_support.h"
#include "notes/target_database.h"
#include "writer_test_support.h"

namespace {

struct StampCase {
    const char* name;
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    std::string stamp;
};

class RunFolderStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(RunFolderStamp, HasNoLeadingZeros)
{
    const StampCase& row = GetParam();
    std::tm local{};
    local.tm_year = row.nYear - 1900;
    local.tm_mon = row.nMonth - 1;
    local.tm_mday = row.nDay;
    local.tm_hour = row.nHour;
    local.tm_min = row.nMinute;
    local.tm_sec = row.nSecond;
    EXPECT_EQ(FormatRunFolderStamp(local), row.stamp);
    EXPECT_EQ(BuildRunFolderPath("/out/", local), "/out/EML2NSFConversion_" + row.stamp + "/");
}

INSTANTIATE_TEST_SUITE_P(Rows, RunFolderStamp, ::testing::Values(
    StampCase{"new_year_eve", 2016, 12, 31, 23, 5, 9, "31-12-2016-23-5-9"},
    StampCase{"single_digits", 2016, 3, 5, 9, 7, 3, "5-3-2016-9-7-3"},
    StampCase{"midnight", 2020, 1, 1, 0, 0, 0, "1-1-2020-0-0-0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunFolder, IsMadeOrReused)
{
    CScratchDir dir;
    std::string strError;
    const std::string strRunFolder = dir.Join("run/");
    ASSERT_TRUE(MakeRunFolder(strRunFolder, strError)) << strError;
    struct stat info {};
    ASSERT_EQ(::lstat(dir.Join("run").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(MakeRunFolder(strRunFolder, strError)) << "an existing folder is used";
}

TEST(RunFolder, RefusesALinkOrAFileInItsPlace)
{
    CScratchDir dir;
    CScratchDir elsewhere;
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), dir.Join("linked").c_str()), 0);
    WriteFileBytes(dir.Join("file"), "x");
    std::string strError;
    EXPECT_FALSE(MakeRunFolder(dir.Join("linked/"), strError));
    EXPECT_NE(strError.find("linked"), std::string::npos) << strError;
    EXPECT_FALSE(MakeRunFolder(dir.Join("file/"), strError));
    EXPECT_FALSE(MakeRunFolder(dir.Join("missing/run/"), strError));
    EXPECT_NE(strError.find("missing"), std::string::npos) << strError;
}

TEST(TemplatePath, IsBesideTheRunningProgram)
{
    EXPECT_EQ(GetTemplatePath(), std::string(ORVANE_BIN_DIR) + "/sample.nsf");
}

class TargetDatabase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_session.Initialize(800, 0, nullptr, 1, nullptr), LNNOERROR); }

    void CreateOutputDatabase(LNDatabase& database)
    {
        ASSERT_EQ(CreateNewDatabase(m_session, GetTemplatePath(), m_dir.Join("output.nsf"), database, m_strError),
                  LNNOERROR)
            << m_strError;
    }

    CScratchDir m_dir;
    LNNotesSession m_session;
    std::string m_strError;
};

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

TEST_F(TargetDatabase, NewDatabaseWithoutTemplateFails)
{
    LNDatabase database;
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
    for (const char* pszName : {"notes.txt", "folder.nsf", "missing.nsf"}) {
        LNDatabase database;
        EXPECT_NE(OpenExistingDatabase(m_session, m_dir.Join(pszName), database, m_strError), LNNOERROR) << pszName;
        EXPECT_FALSE(m_strError.empty()) << pszName;
        EXPECT_FALSE(database.IsOpen()) << pszName;
    }
    EXPECT_EQ(ReadFileBytes(m_dir.Join("notes.txt")), "just text, not a database");
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"folder.nsf", "notes.txt"}));
}

TEST_F(TargetDatabase, FolderIsFoundIgnoringCaseOrCreated)
{
    LNDatabase database;
    ASSERT_NO_FATAL_FAILURE(CreateOutputDatabase(database));
    int nCounter = 0;
    LNViewFolder folder;
    GetFolderForItem(database, u"Mail\\Inbox", folder, nCounter);
    ASSERT_TRUE(folder.IsOpen());
    EXPECT_EQ(folder.GetName().GetBytes(), "Mail\\Inbox");
    LNViewFolder again;
    GetFolderForItem(database, u"MAIL\\inbox", again, nCounter);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.GetName().GetBytes(), "Mail\\Inbox") << "the existing folder is used";
    EXPECT_EQ(nCounter, 0);
}

TEST_F(TargetDatabase, FolderThatCannotBeMadeNeverFallsBackToThePreviousOne)
{
    LNDatabase database;
    ASSERT_NO_FATAL_FAILURE(CreateOutputDatabase(database));
    int nCounter = 0;
    LNViewFolder folder;
    GetFolderForItem(database, u"First", folder, nCounter);
    ASSERT_TRUE(folder.IsOpen());
    // neither the folder nor its fallback can be made in a database that went away
    (void)database.Close();
    GetFolderForItem(database, u"Second", folder, nCounter);
    EXPECT_EQ(nCounter, 1) << "the fallback name was tried";
    EXPECT_FALSE(folder.IsOpen()) << "still pointing at " << folder.GetName().GetBytes();
}

} // namespace
