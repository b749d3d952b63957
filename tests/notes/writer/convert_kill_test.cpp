// A convert killed at any moment leaves a database that opens, passes integrity_check
// and holds every document whose log line was printed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/convert_command.h"
#include "lnapi_test_support.h"
#include "writer_test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 20;
constexpr int kFolders = 3;
constexpr int kMessagesPerFolder = 400;
constexpr const char* kSavedSuffix = "[Kill Test <kill@example.org>]  is saving....";

using CFolderSubject = std::pair<std::string, std::string>;

// Messages with unique subjects; every fifth one has an attachment, so that kills also
// land while attachments pass through their temp files.
void WriteSource(const std::string& strSource, int nMessagesPerFolder = kMessagesPerFolder)
{
    for (int nFolder = 0; nFolder < kFolders; ++nFolder) {
        const std::string strFolder = strSource + "/f" + std::to_string(nFolder);
        fs::create_directories(strFolder);
        for (int n = 0; n < nMessagesPerFolder; ++n) {
            const std::string strSubject = "m-" + std::to_string(nFolder) + "-" + std::to_string(n);
            std::string message = "From: Kill Test <kill@example.org>\r\nSubject: " + strSubject + "\r\n";
            if (n % 5 == 0) {
                message += "Content-Type: multipart/mixed; boundary=\"k\"\r\n\r\n--k\r\nContent-Type: text/plain\r\n\r\n"
                           "text\r\n--k\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n\r\n"
                           + std::string(20000, 'a') + "\r\n--k--\r\n";
            } else {
                message += "\r\nA short message body.\r\n";
            }
            WriteFileBytes(strFolder + "/" + strSubject + ".eml", message);
        }
    }
}

// Counts the documents of each folder by subject; every document is in a folder (it is
// stored together with its folder entry).
::testing::AssertionResult CountDocuments(const std::string& strDatabase, std::map<CFolderSubject, int64_t>& counts,
                                          int64_t& nTotal)
{
    CDatabaseContent content;
    const ::testing::AssertionResult read = ReadDatabaseContent(strDatabase, content);
    if (!read)
        return read;
    counts.clear();
    for (const auto& [strFolder, vecDocuments] : content.mapFolders) {
        for (const CStoredDocument& document : vecDocuments)
            ++counts[{strFolder, ItemText(document, "Subject")}];
    }
    nTotal = static_cast<int64_t>(content.vecAllUnids.size());
    int64_t nFiled = 0;
    for (const auto& [key, nCount] : counts)
        nFiled += nCount;
    if (nFiled != nTotal)
        return ::testing::AssertionFailure() << nTotal - nFiled << " documents are in no folder";
    return ::testing::AssertionSuccess();
}

// The lines a run printed, counted by folder and subject, into printed.
void CountPrinted(const CKilledRun& run, std::map<CFolderSubject, int64_t>& printed, int64_t& nPrinted)
{
    std::string strFolder;
    for (const std::string& strLine : run.vLines) {
        if (strLine.rfind("Processing folder: ", 0) == 0) {
            strFolder = strLine.substr(19);
        } else if (strLine.size() > std::string(kSavedSuffix).size() && strLine.ends_with(kSavedSuffix)) {
            ++printed[{strFolder, strLine.substr(0, strLine.size() - std::string(kSavedSuffix).size())}];
            ++nPrinted;
        }
    }
}

std::string FindOnPath(const char* pszProgram)
{
    for (const char* pszDir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string strPath = std::string(pszDir) + "/" + pszProgram;
        if (::access(strPath.c_str(), X_OK) == 0)
            return strPath;
    }
    return {};
}

struct CKillPoint {
    const char* pszName;
    // strace's filter and injection: the system call that is the Nth and gets SIGKILL
    std::vector<std::string> vStraceArgs;
};

void PrintTo(const CKillPoint& point, std::ostream* pOut)
{
    *pOut << point.pszName;
}

class ConvertKillAt : public ::testing::TestWithParam<CKillPoint> {};

// Kills at exact moments of writing and closing an existing database (the first and a
// later write of the log, the checkpoint's first write into the file, the log emptied
// and removed at close), by strace's fault injection (%DB stands for the database's
// path). A database that a kill left behind is then opened by the next run.
TEST_P(ConvertKillAt, LeavesEveryLoggedDocumentInItsFolder)
{
    const std::string strStrace = FindOnPath("strace");
    if (strStrace.empty())
        GTEST_SKIP() << "strace is not installed";
    CScratchDir dir;
    const std::string strSource = dir.Join("src");
    WriteSource(strSource, 20);
    fs::create_directories(dir.Join("empty"));
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunConvertCommand(std::vector<std::string>{dir.Join("empty"), "--new", dir.Path()}, out, err), 0)
        << err.str();
    const std::string strDatabase = FindNewDatabase(dir.Path());
    ASSERT_FALSE(strDatabase.empty());

    std::map<CFolderSubject, int64_t> printed;
    int64_t nPrinted = 0;
    // twice: the second run opens what the killed one left
    for (int nRun = 0; nRun < 2; ++nRun) {
        std::vector<std::string> vArgv{strStrace, "-f", "-qq", "-o", "/dev/null"};
        for (std::string strArg : GetParam().vStraceArgs) {
            if (const size_t nAt = strArg.find("%DB"); nAt != std::string::npos)
                strArg.replace(nAt, 3, strDatabase);
            vArgv.push_back(strArg);
        }
        for (const std::string& strArg : {std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli", std::string("convert"),
                                          strSource, std::string("--existing"), strDatabase})
            vArgv.push_back(strArg);
        const CKilledRun run = RunAndKill(vArgv, std::chrono::seconds(20));
        ASSERT_TRUE(run.bExitedBeforeKill) << "still running after 20 s";
        EXPECT_TRUE(WIFSIGNALED(run.nExitStatus) && WTERMSIG(run.nExitStatus) == SIGKILL)
            << "not killed at that moment; wait status " << run.nExitStatus;
        CountPrinted(run, printed, nPrinted);

        std::map<CFolderSubject, int64_t> stored;
        int64_t nStored = 0;
        ASSERT_TRUE(CountDocuments(strDatabase, stored, nStored)) << "after run " << nRun;
        for (const auto& [key, nCount] : printed)
            ASSERT_GE(stored[key], nCount) << key.first << " / " << key.second << " after run " << nRun;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, ConvertKillAt,
    ::testing::Values(
        CKillPoint{"first_log_write", {"-P", "%DB-wal", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=KILL:when=1"}},
        CKillPoint{"tenth_log_write", {"-P", "%DB-wal", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=KILL:when=10"}},
        CKillPoint{"checkpoint_write", {"-P", "%DB", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=KILL:when=1"}},
        CKillPoint{"log_emptied_at_close", {"-e", "trace=ftruncate", "-e", "inject=ftruncate:signal=KILL:when=1"}},
        CKillPoint{"log_removed_at_close", {"-P", "%DB-wal", "-e", "trace=unlink", "-e", "inject=unlink:signal=KILL:when=1"}}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(ConvertKill, EveryLoggedDocumentSurvivesSigkill)
{
    CScratchDir dir;
    const std::string strSource = dir.Join("src");
    WriteSource(strSource);
    // the database exists before the first kill: a complete run over an empty folder
    fs::create_directories(dir.Join("empty"));
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunConvertCommand(std::vector<std::string>{dir.Join("empty"), "--new", dir.Path()}, out, err), 0)
        << err.str();
    const std::string strDatabase = FindNewDatabase(dir.Path());
    ASSERT_FALSE(strDatabase.empty());

    std::random_device device;
    const unsigned nSeed = device();
    std::mt19937 random(nSeed);
    std::uniform_int_distribution<int> delayUs(5000, 400000);
    SCOPED_TRACE("random seed " + std::to_string(nSeed));

    const std::string strProgram = std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli";
    std::map<CFolderSubject, int64_t> printed;
    int64_t nPrinted = 0;
    int nFinished = 0;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        const CKilledRun run = RunAndKill({strProgram, "convert", strSource, "--existing", strDatabase},
                                          std::chrono::microseconds(delayUs(random)));
        nFinished += run.bExitedBeforeKill ? 1 : 0;
        CountPrinted(run, printed, nPrinted);

        std::map<CFolderSubject, int64_t> stored;
        int64_t nStored = 0;
        ASSERT_TRUE(CountDocuments(strDatabase, stored, nStored)) << "after kill " << nKill;
        for (const auto& [key, nCount] : printed) {
            ASSERT_GE(stored[key], nCount) << key.first << " / " << key.second << " after kill " << nKill;
        }
        // at most the one document being written when each kill came is there unlogged
        EXPECT_LE(nStored, nPrinted + nKill + 1) << "after kill " << nKill;
    }
    EXPECT_GT(nPrinted, 0);
    EXPECT_LT(nFinished, kKills) << "no run was killed while it wrote";
}

// Killed at random moments and run again with --skip-existing, the conversion ends
// with each message exactly once, two messages of the same bytes included.
TEST(ConvertKill, RerunsWithSkipExistingFileEachMessageOnce)
{
    constexpr int kResumeMessages = 40;
    constexpr int kResumeKills = 4;
    CScratchDir dir;
    const std::string strSource = dir.Join("src");
    WriteSource(strSource, kResumeMessages);
    const std::string strTwin = "From: Kill Test <kill@example.org>\r\nSubject: twin\r\n\r\nsame bytes\r\n";
    WriteFileBytes(strSource + "/f1/twin-a.eml", strTwin);
    WriteFileBytes(strSource + "/f1/twin-b.eml", strTwin);
    fs::create_directories(dir.Join("empty"));
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunConvertCommand(std::vector<std::string>{dir.Join("empty"), "--new", dir.Path()}, out, err), 0)
        << err.str();
    const std::string strDatabase = FindNewDatabase(dir.Path());
    ASSERT_FALSE(strDatabase.empty());

    std::random_device device;
    const unsigned nSeed = device();
    std::mt19937 random(nSeed);
    std::uniform_int_distribution<int> delayUs(2000, 120000);
    SCOPED_TRACE("random seed " + std::to_string(nSeed));
    const std::vector<std::string> vecArgv{std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli", "convert", strSource,
                                           "--existing", strDatabase, "--skip-existing"};
    for (int nKill = 0; nKill < kResumeKills; ++nKill)
        (void)RunAndKill(vecArgv, std::chrono::microseconds(delayUs(random)));
    const CKilledRun last = RunAndKill(vecArgv, std::chrono::seconds(20));
    ASSERT_TRUE(last.bExitedBeforeKill);
    ASSERT_TRUE(WIFEXITED(last.nExitStatus) && WEXITSTATUS(last.nExitStatus) == 0) << last.nExitStatus;

    std::map<CFolderSubject, int64_t> stored;
    int64_t nStored = 0;
    ASSERT_TRUE(CountDocuments(strDatabase, stored, nStored));
    EXPECT_EQ(nStored, kFolders * kResumeMessages + 2);
    for (const auto& [key, nCount] : stored)
        EXPECT_EQ(nCount, key.second == "twin" ? 2 : 1) << key.first << " / " << key.second;
    // the last run names every message: saved now, or already there
    int64_t nNamed = 0;
    for (const std::string& strLine : last.vLines)
        nNamed += strLine.ends_with("  is saving....") || strLine.ends_with(" is already in the database.") ? 1 : 0;
    EXPECT_EQ(nNamed, nStored);
}

} // namespace
