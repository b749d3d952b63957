#pragma once
// Helpers for the tests of the Notes store and of the programs that write through it:
// a private scratch directory, whole-file reads and writes, and the kill test (run a
// program, kill it with SIGKILL at a chosen moment, keep the lines it had printed, then
// check the database it was writing).

#include "notes/lnapi/lnapi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// A directory made with mkdtemp (mode 0700) and removed with everything in it when the
// object goes; the removal never follows symlinks.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    [[nodiscard]] const std::string& Path() const { return m_strPath; }
    [[nodiscard]] std::string Join(const std::string& strName) const { return m_strPath + "/" + strName; }
    // Names in the directory, sorted.
    [[nodiscard]] std::vector<std::string> List() const;

private:
    std::string m_strPath;
};

[[nodiscard]] std::string ReadFileBytes(const std::string& strPath);
void WriteFileBytes(const std::string& strPath, const std::string& bytes);

// What a killed run printed: its complete lines (a line cut by the kill is dropped).
struct CKilledRun {
    std::vector<std::string> vLines;
    bool bExitedBeforeKill = false;
    int nExitStatus = 0;  // waitpid status
};

// Starts vArgv (argv[0] a path), collects its standard output, and sends SIGKILL once
// delay has passed (measured from the start, or from its first line when
// bDelayFromFirstLine). Standard error goes to the test's.
[[nodiscard]] CKilledRun RunAndKill(const std::vector<std::string>& vArgv,
                                    std::chrono::microseconds delay,
                                    bool bDelayFromFirstLine = false);

// The database at strPath opens, passes PRAGMA integrity_check and holds every document
// whose universal ID is in vExpectedUnids, each readable with its items. When
// strFolderName is not empty, every document it holds is listed in that folder.
// *pnDocumentCount (may be null) receives the number of documents it holds.
[[nodiscard]] ::testing::AssertionResult CheckStoreHoldsDocuments(
    const std::string& strPath, const std::vector<std::string>& vExpectedUnids,
    const std::string& strFolderName, int64_t* pnDocumentCount = nullptr);

// The built template, beside the programs.
[[nodiscard]] std::string SampleTemplatePath();
