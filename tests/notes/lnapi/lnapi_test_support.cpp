/*
 * Provides scratch directories that delete themselves with all their contents, whole-file reads
 * and writes, a runner that starts a program, collects its standard output and kills it at a
 * chosen moment, and a check that a database at a path opens, passes its integrity check and holds
 * given documents. CScratchDir makes a unique directory in its constructor and removes it
 * bottom-up in its destructor. RunAndKill spawns the child with stdout on a pipe and polls that
 * pipe until a deadline, then splits what arrived into lines. CheckStoreHoldsDocuments reads the
 * database only through CNotesStoreReader.
 */
#include "lnapi_test_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>

// The process environment, handed to posix_spawn so that the child sees the test's own variables.
extern char** environ;

namespace {

// nftw callback. FTW_DP marks a directory whose contents have all been visited, which is removed
// with rmdir; every other entry, links included, is unlinked. A nonzero return stops the walk.
int RemoveEntry(const char* pszPath, const struct stat* /*pInfo*/, int nType, struct FTW* /*pFtw*/)
{
    if (nType == FTW_DP) return ::rmdir(pszPath);
    return ::unlink(pszPath);
}

} // namespace

CScratchDir::CScratchDir()
{
    const char* pszTmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place
    // with a unique suffix.
    std::string strTemplate = std::string(pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp") +
                              "/orvane-lnapi-XXXXXX";
    if (::mkdtemp(strTemplate.data()) == nullptr) {
        // The failure is only recorded, and the object is still constructed.
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    }
    m_strPath = strTemplate;
}

CScratchDir::~CScratchDir()
{
    // FTW_DEPTH visits entries before their directory, so rmdir finds it empty. FTW_PHYS removes
    // symbolic links themselves instead of following them, so a link's target is left alone.
    if (!m_strPath.empty()) ::nftw(m_strPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> CScratchDir::List() const
{
    std::vector<std::string> vNames;
    DIR* pDir = ::opendir(m_strPath.c_str());
    if (pDir == nullptr) return vNames;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..") vNames.push_back(strName);
    }
    ::closedir(pDir);
    // Sorted so that listings compare equal regardless of readdir order. A directory that cannot
    // be opened gives an empty list.
    std::sort(vNames.begin(), vNames.end());
    return vNames;
}

std::string ReadFileBytes(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    // Reads to end of file. A path that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& strPath, const std::string& bytes)
{
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT in a void helper returns only from here, and the caller goes on.
    ASSERT_TRUE(file.good()) << "cannot write " << strPath;
}

CKilledRun RunAndKill(const std::vector<std::string>& vArgv, std::chrono::microseconds delay,
                      bool bDelayFromFirstLine)
{
    CKilledRun run;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child after exec. dup2 onto STDOUT_FILENO gives
    // the child a copy without that flag, so only its stdout stays connected.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> vArgs;
    for (const std::string& strArg : vArgv) vArgs.push_back(const_cast<char*>(strArg.c_str()));
    vArgs.push_back(nullptr);
    pid_t nPid = 0;
    const int nSpawn = ::posix_spawn(&nPid, vArgs[0], &actions, nullptr, vArgs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (nSpawn != 0) {
        ::close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << vArgv[0] << ": " << std::strerror(nSpawn);
        return run;
    }

    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + delay;
    // With bDelayFromFirstLine set, the delay is counted from the first newline, and until then
    // the loop waits only for the 30-second bound. For example, with a 50 ms delay it waits up to
    // 30 s for a line and kills about 50 ms after it arrives.
    bool bWaitingForFirstLine = bDelayFromFirstLine;
    std::string strOutput;
    bool bEof = false;
    // an upper bound, so that a program that never prints cannot hang the test
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!bEof) {
        const auto now = Clock::now();
        if (!bWaitingForFirstLine && now >= deadline) break;
        if (now >= giveUp) break;
        const auto wait = bWaitingForFirstLine ? giveUp - now : deadline - now;
        pollfd pollFd{pipeFds[0], POLLIN, 0};
        // Rounded down to milliseconds but at least 1, so poll never gets 0. A timeout or an
        // interrupted poll simply goes round the loop again.
        const int nMs = static_cast<int>(
            std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
        if (::poll(&pollFd, 1, nMs) <= 0) continue;
        char buffer[4096];
        const ssize_t nGot = ::read(pipeFds[0], buffer, sizeof buffer);
        if (nGot <= 0) {
            bEof = true;
            break;
        }
        strOutput.append(buffer, static_cast<size_t>(nGot));
        if (bWaitingForFirstLine && strOutput.find('\n') != std::string::npos) {
            bWaitingForFirstLine = false;
            deadline = Clock::now() + delay;
        }
    }
    // True when the pipe reached end of file before the deadline. SIGKILL is sent either way and
    // the child is reaped.
    run.bExitedBeforeKill = bEof;
    ::kill(nPid, SIGKILL);
    ::waitpid(nPid, &run.nExitStatus, 0);
    // what it wrote before it died is still in the pipe
    char buffer[4096];
    ssize_t nGot = 0;
    while ((nGot = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        strOutput.append(buffer, static_cast<size_t>(nGot));
    }
    ::close(pipeFds[0]);

    // Splits on newlines. Text after the last newline, such as a line cut off by the kill, is not
    // included in vLines.
    size_t nStart = 0;
    for (size_t nEnd = strOutput.find('\n'); nEnd != std::string::npos;
         nEnd = strOutput.find('\n', nStart)) {
        run.vLines.push_back(strOutput.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return run;
}

::testing::AssertionResult CheckStoreHoldsDocuments(const std::string& strPath,
                                                    const std::vector<std::string>& vExpectedUnids,
                                                    const std::string& strFolderName,
                                                    int64_t* pnDocumentCount)
{
    CNotesStoreReader reader;
    // Any nonzero status counts as failure.
    if (const LNSTATUS nStatus = reader.Open(strPath)) {
        return ::testing::AssertionFailure()
               << "does not open: " << LNGetErrorMessageText(nStatus) << ": " << reader.GetLastErrorText();
    }
    std::string strIntegrity;
    if (reader.CheckIntegrity(&strIntegrity) != LNNOERROR) {
        return ::testing::AssertionFailure() << "integrity_check: " << strIntegrity << " "
                                             << reader.GetLastErrorText();
    }
    std::vector<std::string> vUnids;
    if (reader.ListDocuments(&vUnids) != LNNOERROR) {
        return ::testing::AssertionFailure() << "cannot list: " << reader.GetLastErrorText();
    }
    if (pnDocumentCount != nullptr) *pnDocumentCount = static_cast<int64_t>(vUnids.size());
    const std::set<std::string> present(vUnids.begin(), vUnids.end());
    std::set<std::string> inFolder;
    if (!strFolderName.empty()) {
        std::vector<std::string> vFolderUnids;
        if (reader.ListFolderDocuments(strFolderName, &vFolderUnids) != LNNOERROR) {
            return ::testing::AssertionFailure() << "cannot list folder " << strFolderName << ": "
                                                 << reader.GetLastErrorText();
        }
        inFolder.insert(vFolderUnids.begin(), vFolderUnids.end());
    }
    // a document and its folder entry are stored together: none sits in no folder
    for (const std::string& strUnid : vUnids) {
        if (!strFolderName.empty() && inFolder.count(strUnid) == 0) {
            return ::testing::AssertionFailure() << "document " << strUnid << " is stored but not in folder "
                                                 << strFolderName;
        }
    }
    // Every expected ID must be present, in the folder if one is named, and readable with at least
    // one item. Documents beyond the expected ones are allowed.
    for (const std::string& strUnid : vExpectedUnids) {
        if (present.count(strUnid) == 0) {
            return ::testing::AssertionFailure() << "document " << strUnid << " was reported saved but is missing ("
                                                 << vUnids.size() << " documents present)";
        }
        if (!strFolderName.empty() && inFolder.count(strUnid) == 0) {
            return ::testing::AssertionFailure() << "document " << strUnid << " is not in folder " << strFolderName;
        }
        CStoredDocument document;
        if (reader.ReadDocument(strUnid, true, &document) != LNNOERROR || document.Items.empty()) {
            return ::testing::AssertionFailure() << "document " << strUnid << " cannot be read: "
                                                 << reader.GetLastErrorText();
        }
    }
    return ::testing::AssertionSuccess();
}

std::string SampleTemplatePath()
{
    return std::string(ORVANE_BIN_DIR) + "/sample.nsf";
}
