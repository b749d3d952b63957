// A process killed at any moment while it saves documents leaves a database that opens,
// passes integrity_check and holds every document it reported saved.

#include "lnapi_test_support.h"

#include <random>
#include <string>

namespace {

constexpr int kKills = 20;

TEST(NotesStoreKill, EveryReportedDocumentSurvivesSigkill)
{
    CScratchDir dir;
    const std::string strDatabase = dir.Join("killed.nsf");
    const std::string strDriver = std::string(ORVANE_BIN_DIR) + "/lnapi_save_loop";

    std::random_device device;
    const unsigned nSeed = device();
    std::mt19937 random(nSeed);
    // from the start of the process, so that some kills land while it opens the
    // database and recovers the log of the run before
    std::uniform_int_distribution<int> delayUs(2000, 120000);
    SCOPED_TRACE("random seed " + std::to_string(nSeed));

    std::vector<std::string> vReported;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        // the first run is killed only after its first document, so that the database
        // exists (a run killed while it creates the file has reported nothing)
        const bool bFirst = nKill == 0;
        const CKilledRun run = RunAndKill({strDriver, strDatabase, dir.Path()},
                                          std::chrono::microseconds(delayUs(random)), bFirst);
        ASSERT_FALSE(run.bExitedBeforeKill) << "the driver ended by itself (kill " << nKill << ")";
        vReported.insert(vReported.end(), run.vLines.begin(), run.vLines.end());
        int64_t nPresent = 0;
        ASSERT_TRUE(CheckStoreHoldsDocuments(strDatabase, vReported, "loop\\saved", &nPresent))
            << "after kill " << nKill;
        // at most the one document being saved when the kill came may be there unreported
        EXPECT_LE(nPresent, static_cast<int64_t>(vReported.size()) + nKill + 1);
    }
    EXPECT_FALSE(vReported.empty());
}

} // namespace
