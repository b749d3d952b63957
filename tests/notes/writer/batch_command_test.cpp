// The batch command: mailboxes of a CSV manifest converted by child processes, a
// summary beside the manifest, and a run killed at random moments continued by the
// next one until each message is in its mailbox's database exactly once.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/csv_text.h"
#include "lnapi_test_support.h"
#include "writer_test_support.h"

namespace fs = std::filesystem;

namespace {

// Each mailbox gets 2 folders of 25 messages, the 50 distinct subjects that the database check
// expects.
constexpr int kFoldersPerMailbox = 2;
constexpr int kMessagesPerFolder = 25;
// Path of the built command line program, run directly by RunAndKill and passed to
// RunBatchCommand.
const std::string kCliProgram = std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli";

// Subjects are tag, folder and index, such as "one-1-24", so they are unique across both mailboxes
// and each can be counted in its database.
void WriteMailbox(const std::string& strSource, const std::string& strTag)
{
    for (int nFolder = 0; nFolder < kFoldersPerMailbox; ++nFolder) {
        const std::string strFolder = strSource + "/f" + std::to_string(nFolder);
        fs::create_directories(strFolder);
        for (int n = 0; n < kMessagesPerFolder; ++n) {
            const std::string strSubject = strTag + "-" + std::to_string(nFolder) + "-" + std::to_string(n);
            WriteFileBytes(strFolder + "/" + strSubject + ".eml",
                           "From: Batch <b@example.org>\r\nSubject: " + strSubject + "\r\n\r\n" +
                               std::string(2000, 'x') + "\r\n");
        }
    }
}

// summary.csv is written in the manifest's folder; a parse failure fails the test and returns
// whatever rows were parsed.
std::vector<CCsvRow> ReadSummary(const std::string& strFolder)
{
    std::ifstream file(strFolder + "/summary.csv", std::ios::binary);
    const std::string strText{std::istreambuf_iterator<char>(file), {}};
    std::vector<CCsvRow> vecRows;
    std::string strError;
    EXPECT_TRUE(ParseCsv(strText, vecRows, strError)) << strError;
    return vecRows;
}

// Subjects and how often each is in the database.
std::map<std::string, int> CountSubjects(const std::string& strDatabase)
{
    std::map<std::string, int> counts;
    CDatabaseContent content;
    EXPECT_TRUE(ReadDatabaseContent(strDatabase, content));
    for (const auto& [strFolder, vecDocuments] : content.mapFolders) {
        for (const CStoredDocument& document : vecDocuments)
            ++counts[ItemText(document, "Subject")];
    }
    return counts;
}

// The batch's children outlive a batch that was killed until their next log line, which
// meets a closed pipe; they are this test's to wait for (it is their subreaper).
void ReapOrphans()
{
    int nStatus = 0;
    // Waits on any child until waitpid reports none left; an interrupted wait is retried.
    while (::waitpid(-1, &nStatus, 0) > 0 || errno == EINTR) {
    }
}

TEST(BatchCommand, KilledRunsAreContinuedUntilEachMessageIsStoredOnce)
{
    // As subreaper, this process gets the orphaned children of a killed batch, so ReapOrphans can
    // wait for them before the next run starts.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    CScratchDir dir;
    // a name with a comma and a quote needs the manifest's quoting
    WriteMailbox(dir.Join("box, \"one\""), "one");
    WriteMailbox(dir.Join("two"), "two");
    fs::create_directories(dir.Join("out"));
    // The first row's quoted source doubles its inner quotes and leaves format and folders empty;
    // the second asks for html and the folders f0 and f1.
    WriteFileBytes(dir.Join("manifest.csv"), "source,destination,format,folders\r\n"
                                             "\"box, \"\"one\"\"\",out,,\r\n"
                                             "two,out,html,f0;f1\r\n");
    const std::vector<std::string> vecArgv{kCliProgram, "batch",
                                           dir.Join("manifest.csv"), "--jobs", "2"};
    std::random_device device;
    // A fresh seed for each run is recorded in the trace, so a failing kill schedule can be
    // replayed with it.
    const unsigned nSeed = device();
    std::mt19937 random(nSeed);
    std::uniform_int_distribution<int> delayUs(20000, 250000);
    SCOPED_TRACE("random seed " + std::to_string(nSeed));
    // Three runs are killed after 20 to 250 milliseconds each; then a run given 30 seconds must
    // finish on its own.
    for (int nKill = 0; nKill < 3; ++nKill) {
        (void)RunAndKill(vecArgv, std::chrono::microseconds(delayUs(random)));
        ReapOrphans();
    }
    const CKilledRun finished = RunAndKill(vecArgv, std::chrono::seconds(30));
    ReapOrphans();
    ASSERT_TRUE(finished.bExitedBeforeKill);
    EXPECT_TRUE(WIFEXITED(finished.nExitStatus) && WEXITSTATUS(finished.nExitStatus) == 0) << finished.nExitStatus;

    const std::vector<CCsvRow> vecSummary = ReadSummary(dir.Path());
    // A header plus one row per mailbox.
    ASSERT_EQ(vecSummary.size(), 3u);
    EXPECT_EQ(vecSummary[0][0], "source");
    std::vector<std::string> vecDatabases;
    for (size_t nRow = 1; nRow < vecSummary.size(); ++nRow) {
        const CCsvRow& row = vecSummary[nRow];
        // Column 3 is the status and column 2 the database path, which CountSubjects then opens.
        ASSERT_EQ(row.size(), 11u);
        EXPECT_EQ(row[3], "converted");
        EXPECT_EQ(row[4], "0");
        vecDatabases.push_back(row[2]);
        const std::map<std::string, int> counts = CountSubjects(row[2]);
        // 50 distinct subjects, each counted once, mean nothing was lost and nothing stored twice
        // across the killed runs.
        EXPECT_EQ(counts.size(), static_cast<size_t>(kFoldersPerMailbox * kMessagesPerFolder)) << row[0];
        for (const auto& [strSubject, nCount] : counts)
            EXPECT_EQ(nCount, 1) << strSubject;
    }
    // The summary keeps manifest order and shows the source name without its CSV quoting.
    EXPECT_EQ(vecSummary[1][0], "box, \"one\"");
    // Both rows name the destination "out", yet each mailbox must get its own database.
    EXPECT_NE(vecDatabases[0], vecDatabases[1]);
    EXPECT_TRUE(fs::exists(dir.Join("summary.json")));

    // a finished batch run again touches no mailbox
    const CKilledRun again = RunAndKill(vecArgv, std::chrono::seconds(30));
    ASSERT_TRUE(again.bExitedBeforeKill);
    EXPECT_TRUE(WIFEXITED(again.nExitStatus) && WEXITSTATUS(again.nExitStatus) == 0);
    // rfind at position 0 tests for a prefix; two such lines show both mailboxes were passed over.
    int nAlready = 0;
    for (const std::string& strLine : again.vLines)
        nAlready += strLine.rfind("Already converted: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(nAlready, 2);
}

// One row: the manifest text and a piece of the expected error message.
struct CManifestCase {
    const char* name;
    std::string manifest;
    const char* error;  // in the message on standard error
};

class BatchManifestRefused : public ::testing::TestWithParam<CManifestCase> {};

// A refused manifest makes the command return 2, print the reason, and write no summary.
TEST_P(BatchManifestRefused, WithExitStatusTwoAndTheReason)
{
    CScratchDir dir;
    WriteFileBytes(dir.Join("m.csv"), GetParam().manifest);
    std::ostringstream out;
    std::ostringstream err;
    // Runs the command in this process, with its output captured in the two streams.
    EXPECT_EQ(RunBatchCommand(std::vector<std::string>{dir.Join("m.csv")}, out, err, kCliProgram), 2);
    EXPECT_NE(err.str().find(GetParam().error), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir.Join("summary.csv")));
}

// Rows cover an empty file, a missing required column, an unknown format, an empty source, an
// unclosed quote and an unknown files value; row numbers count the header as row 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchManifestRefused,
    ::testing::Values(CManifestCase{"empty", "", "no header row"},
                      CManifestCase{"column_missing", "source,destination,format\na,b,\n", "no column \"folders\""},
                      CManifestCase{"bad_format", "source,destination,format,folders\na,b,rtf,\n", "row 2: format"},
                      CManifestCase{"empty_source", "source,destination,format,folders\n,b,,\n", "row 2: source"},
                      CManifestCase{"open_quote", "source,destination,format,folders\n\"a,b,,\n", "not closed"},
                      CManifestCase{"bad_files", "source,destination,format,folders,files\na,b,,,some\n",
                                    "row 2: files"}),
    [](const auto& info) { return std::string(info.param.name); });

// As the rows read, the five progress values are mailboxes done and in all, messages done and in
// all, and messages done by earlier runs; seconds is this run's time so far.
struct CBatchProgressCase {
    const char* name;
    CBatchProgress progress;
    double seconds;
    const char* line;
};

class BatchProgressLine : public ::testing::TestWithParam<CBatchProgressCase> {};

// The estimate is messages left divided by this run's pace. In pace_so_far, 30 messages in 60 s
// leave 60 to do, about 120 s, shown as "2:00". With no message done in this run there is no
// estimate.
TEST_P(BatchProgressLine, TellsMailboxesMessagesAndTimeLeft)
{
    EXPECT_EQ(FormatBatchProgressLine(GetParam().progress, GetParam().seconds), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BatchProgressLine,
    ::testing::Values(
        CBatchProgressCase{"nothing_done_no_estimate", {0, 3, 0, 90, 0}, 4.0, "Mailboxes 0 of 3, 0 of 90 messages"},
        CBatchProgressCase{"pace_so_far", {1, 3, 30, 90, 0}, 60.0,
                           "Mailboxes 1 of 3, 30 of 90 messages, about 2:00 left"},
        // 40 done in the minute of this run, 40 left: an earlier run's 10 do not hasten the pace
        CBatchProgressCase{"resumed_run_paced_by_its_own_messages", {2, 3, 50, 90, 10}, 60.0,
                           "Mailboxes 2 of 3, 50 of 90 messages, about 1:00 left"},
        CBatchProgressCase{"resumed_run_before_its_first_message", {1, 3, 30, 90, 30}, 60.0,
                           "Mailboxes 1 of 3, 30 of 90 messages"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing source fails only its own row. The exit status is 1, the other mailbox converts all 50
// messages, and the failed row has an empty database column with the reason in column 10. Only one
// run folder is created in out.
TEST(BatchCommand, MailboxThatIsNotThereFailsAloneAndGetsNoDatabase)
{
    CScratchDir dir;
    WriteMailbox(dir.Join("here"), "here");
    fs::create_directories(dir.Join("out"));
    WriteFileBytes(dir.Join("m.csv"), "source,destination,format,folders\nhere,out,,\ngone,out,,\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunBatchCommand(std::vector<std::string>{dir.Join("m.csv")}, out, err, kCliProgram), 1) << err.str();
    const std::vector<CCsvRow> vecSummary = ReadSummary(dir.Path());
    ASSERT_EQ(vecSummary.size(), 3u);
    EXPECT_EQ(vecSummary[1][3], "converted");
    EXPECT_EQ(vecSummary[1][5], std::to_string(kFoldersPerMailbox * kMessagesPerFolder));
    EXPECT_EQ(vecSummary[2][3], "failed");
    EXPECT_EQ(vecSummary[2][2], "");
    EXPECT_NE(vecSummary[2][10].find("not a folder"), std::string::npos);
    size_t nRunFolders = 0;
    // Only directories are counted, since out may hold other files.
    for (const auto& entry : fs::directory_iterator(dir.Join("out")))
        nRunFolders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(nRunFolders, 1u);
}

// Which files are messages: the optional "files" column, else the batch's --all-files.
struct CAllFilesCase {
    const char* name;
    std::string manifest;
    // Extra command line options placed after the manifest path.
    std::vector<std::string> vecOptions;
    const char* converted;  // the summary's count
};

class BatchAllFiles : public ::testing::TestWithParam<CAllFilesCase> {};

// The box holds one .eml file and one maildir file without that extension, so a count of 1 means
// only .eml names were taken and 2 means all files.
TEST_P(BatchAllFiles, PassesTheChoiceToEachMailbox)
{
    CScratchDir dir;
    fs::create_directories(dir.Join("box/cur"));
    fs::create_directories(dir.Join("out"));
    WriteFileBytes(dir.Join("box/a.eml"), "From: a@x\r\nSubject: eml\r\n\r\nx\r\n");
    WriteFileBytes(dir.Join("box/cur/1700000000.M1P1.host:2,S"), "From: b@x\nSubject: maildir\n\nx\n");
    WriteFileBytes(dir.Join("m.csv"), GetParam().manifest);
    std::vector<std::string> vecArgs{dir.Join("m.csv")};
    vecArgs.insert(vecArgs.end(), GetParam().vecOptions.begin(), GetParam().vecOptions.end());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunBatchCommand(vecArgs, out, err, kCliProgram), 0) << err.str() << out.str();
    const std::vector<CCsvRow> vecSummary = ReadSummary(dir.Path());
    ASSERT_EQ(vecSummary.size(), 2u);
    EXPECT_EQ(vecSummary[1][5], GetParam().converted);
}

// Column order is free, as column_all puts files first, and a row's "eml" wins over the batch's
// --all-files.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchAllFiles,
    ::testing::Values(
        CAllFilesCase{"eml_names_by_default", "source,destination,format,folders\nbox,out,,\n", {}, "1"},
        CAllFilesCase{"batch_option", "source,destination,format,folders\nbox,out,,\n", {"--all-files"}, "2"},
        CAllFilesCase{"column_all", "files,source,destination,format,folders\nall,box,out,,\n", {}, "2"},
        CAllFilesCase{"column_eml_overrides_option", "source,destination,format,folders,files\nbox,out,,,eml\n",
                      {"--all-files"}, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
