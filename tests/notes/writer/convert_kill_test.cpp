// A convert killed at any moment leaves a database that opens, passes integrity_check
// and holds every document whose log line was printed.

#include <gtest/gtest.h>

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
void WriteSource(const std::string& strSource)
{
    for (int nFolder = 0; nFolder < kFolders; ++nFolder) {
        const std::string strFolder = strSource + "/f" + std::to_string(nFolder);
        fs::create_directories(strFolder);
        for (int n = 0; n < kMessagesPerFolder; ++n) {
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

// Counts the documents of each folder by subject.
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
    return ::testing::AssertionSuccess();
}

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
        std::string strFolder;
        for (const std::string& strLine : run.vLines) {
            if (strLine.rfind("Processing folder: ", 0) == 0) {
                strFolder = strLine.substr(19);
            } else if (strLine.size() > std::string(kSavedSuffix).size()
                       && strLine.ends_with(kSavedSuffix)) {
                ++printed[{strFolder, strLine.substr(0, strLine.size() - std::string(kSavedSuffix).size())}];
                ++nPrinted;
            }
        }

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

} // namespace
