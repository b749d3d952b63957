// The command line's convert under the signals and limits a shell brings: a stop
// request by signal ends the run as Stop does, a closed pipe or a full disk on the log
// fails the run, and a file-size limit fails documents instead of the process.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lnapi_test_support.h"
#include "writer_test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMessages = 300;

void WriteMessages(const std::string& strSource, int nCount, size_t nAttachmentBytes = 0)
{
    fs::create_directories(strSource);
    for (int n = 0; n < nCount; ++n) {
        std::string message = "From: Signal Test <sig@example.org>\r\nSubject: m-" + std::to_string(n) + "\r\n";
        if (nAttachmentBytes > 0)
            message += "Content-Type: application/octet-stream; name=\"a.bin\"\r\n\r\n" + std::string(nAttachmentBytes, 'a');
        else
            message += "\r\nbody\r\n";
        WriteFileBytes(strSource + "/m-" + std::to_string(1000 + n) + ".eml", message);
    }
}

struct CChildRun {
    std::vector<std::string> vecLines;
    int nStatus = 0;  // waitpid status
};

std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> vecLines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        vecLines.push_back(strText.substr(nStart, nEnd - nStart));
    return vecLines;
}

// Runs the program with its standard output on a pipe (or on strStdout when given) and,
// once the first document line arrives, sends nSignal, or closes the pipe for SIGPIPE.
// nFileSizeLimit, when set, is the child's RLIMIT_FSIZE. Reads to the end and waits.
CChildRun RunProgram(const std::vector<std::string>& vecArgs, std::optional<int> nSignal,
                     std::optional<rlim_t> nFileSizeLimit = std::nullopt, const char* pszStdout = nullptr)
{
    CChildRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return run;
    }
    // A one-page pipe holds the child at its next log lines until the signal is sent, so
    // a fast run cannot convert every message before the signal arrives.
    ::fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    std::vector<std::string> vecArgv{std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli"};
    vecArgv.insert(vecArgv.end(), vecArgs.begin(), vecArgs.end());
    std::vector<char*> vecPointers;
    for (std::string& strArg : vecArgv)
        vecPointers.push_back(strArg.data());
    vecPointers.push_back(nullptr);
    const pid_t nPid = ::fork();
    if (nPid == 0) {
        const int nOut = pszStdout ? ::open(pszStdout, O_WRONLY) : pipeFds[1];
        ::dup2(nOut, STDOUT_FILENO);
        if (nFileSizeLimit) {
            const rlimit limit{*nFileSizeLimit, *nFileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(vecPointers[0], vecPointers.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string strOutput;
    bool bSignalled = !nSignal;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd pollFd{pipeFds[0], POLLIN, 0};
        if (::poll(&pollFd, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t nGot = ::read(pipeFds[0], buffer, sizeof buffer);
        if (nGot <= 0)
            break;
        strOutput.append(buffer, static_cast<size_t>(nGot));
        if (!bSignalled && strOutput.find("is saving....\n") != std::string::npos) {
            bSignalled = true;
            if (*nSignal == SIGPIPE)
                break;
            ::kill(nPid, *nSignal);
        }
    }
    ::close(pipeFds[0]);
    ::waitpid(nPid, &run.nStatus, 0);
    run.vecLines = SplitLines(strOutput);
    return run;
}

int64_t CountDocuments(const std::string& strDatabase)
{
    CDatabaseContent content;
    EXPECT_TRUE(ReadDatabaseContent(strDatabase, content));
    return static_cast<int64_t>(content.vecAllUnids.size());
}

class ConvertStopSignal : public ::testing::TestWithParam<int> {};

// The run stops after the message it is writing, closes the database and ends with the
// counts and the completion line; every document it names is in the database.
TEST_P(ConvertStopSignal, EndsTheRunAsStopDoes)
{
    CScratchDir dir;
    WriteMessages(dir.Join("src"), kMessages);
    const CChildRun run = RunProgram({"convert", dir.Join("src"), "--new", dir.Path()}, GetParam());
    ASSERT_TRUE(WIFEXITED(run.nStatus)) << "ended by signal " << WTERMSIG(run.nStatus);
    EXPECT_EQ(WEXITSTATUS(run.nStatus), 1) << "a stopped run did not convert everything";
    ASSERT_GE(run.vecLines.size(), 2u);
    EXPECT_EQ(run.vecLines.back().rfind("Saving process stopped before its end, destination folder path is: ", 0), 0u);
    const std::string strCounts = run.vecLines[run.vecLines.size() - 2];
    int64_t nSaved = 0;
    for (const std::string& strLine : run.vecLines)
        nSaved += strLine.ends_with("]  is saving....") ? 1 : 0;
    EXPECT_EQ(strCounts, "Converted " + std::to_string(nSaved) + " messages, 0 failed, 0 could not be read.");
    EXPECT_LT(nSaved, kMessages);
    EXPECT_EQ(CountDocuments(FindNewDatabase(dir.Path())), nSaved);
}

INSTANTIATE_TEST_SUITE_P(Signals, ConvertStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ConvertOutput, ClosedPipeStopsTheRunAndLeavesAGoodDatabase)
{
    CScratchDir dir;
    WriteMessages(dir.Join("src"), kMessages);
    const CChildRun run = RunProgram({"convert", dir.Join("src"), "--new", dir.Path()}, SIGPIPE);
    ASSERT_TRUE(WIFEXITED(run.nStatus)) << "ended by signal " << WTERMSIG(run.nStatus);
    EXPECT_EQ(WEXITSTATUS(run.nStatus), 1);
    const int64_t nStored = CountDocuments(FindNewDatabase(dir.Path()));
    EXPECT_GE(nStored, 1);
    EXPECT_LT(nStored, kMessages);
}

TEST(ConvertOutput, LogOnAFullDiskFailsTheRun)
{
    CScratchDir dir;
    WriteMessages(dir.Join("src"), 3);
    const CChildRun run = RunProgram({"convert", dir.Join("src"), "--new", dir.Path()}, std::nullopt, std::nullopt,
                                     "/dev/full");
    ASSERT_TRUE(WIFEXITED(run.nStatus));
    EXPECT_EQ(WEXITSTATUS(run.nStatus), 1);
    EXPECT_EQ(CountDocuments(FindNewDatabase(dir.Path())), 3);
}

// With `ulimit -f`, a document too big for the limit fails with its reason; the
// process is not ended by SIGXFSZ, and the small ones are converted.
TEST(ConvertOutput, FileSizeLimitFailsTheDocumentNotTheProcess)
{
    CScratchDir dir;
    WriteMessages(dir.Join("src"), 2);
    WriteMessages(dir.Join("src/big"), 1, 4 << 20);
    const CChildRun run = RunProgram({"convert", dir.Join("src"), "--new", dir.Path()}, std::nullopt, 2 << 20);
    ASSERT_TRUE(WIFEXITED(run.nStatus)) << "ended by signal " << WTERMSIG(run.nStatus);
    EXPECT_EQ(WEXITSTATUS(run.nStatus), 1);
    int64_t nFailed = 0;
    for (const std::string& strLine : run.vecLines)
        nFailed += strLine.find("] could not be saved: ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(nFailed, 1);
}

} // namespace
