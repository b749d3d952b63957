// A checkpoint killed halfway writes page 1 (with the new page count) before the pages
// that extend the file, so the file is shorter than its header says while the
// write-ahead log still holds every committed page. Such a database opens whole and is
// completed by the next writer. The same short file without a log that holds the
// missing pages is refused and left exactly as it was.

#include "lnapi_test_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t kPageSizeOffset = 16;
constexpr size_t kPageCountOffset = 28;
constexpr size_t kWalHeaderSize = 32;
constexpr size_t kWalFrameHeaderSize = 24;
constexpr int kDocuments = 30;

uint32_t GetBigEndian32(const std::string& bytes, size_t nOffset)
{
    uint32_t nValue = 0;
    for (size_t i = 0; i < 4; ++i) nValue = (nValue << 8) | static_cast<unsigned char>(bytes[nOffset + i]);
    return nValue;
}

// The files of a database whose saved documents are all still in its log: the database
// file before a checkpoint, the same file once a checkpoint has completed, and the log.
struct CCheckpointFiles {
    std::string strBefore;
    std::string strAfter;
    std::string strWal;
    size_t nPageSize = 0;
    size_t nPagesBefore = 0;
    size_t nPagesAfter = 0;
    std::vector<std::string> vUnids;
};

CCheckpointFiles MakeCheckpointFiles(const CScratchDir& dir)
{
    CCheckpointFiles files;
    const std::string strSource = dir.Join("source.nsf");
    LNNotesSession session;
    LNDatabase database;
    EXPECT_EQ(session.Initialize(), LNNOERROR);
    EXPECT_EQ(session.CreateDatabase(strSource, &database), LNNOERROR) << database.GetLastErrorText();
    for (int i = 0; i < kDocuments; ++i) {
        LNDocument document;
        EXPECT_EQ(database.CreateDocument(&document), LNNOERROR);
        LNText text;
        text << LNString(std::string(3000, static_cast<char>('a' + i % 26)));
        document.CreateItem("Body", text, 0, 0);
        document.Save(0);
        files.vUnids.push_back(document.GetUniversalID().GetBytes());
    }
    // a copy taken while the database is open, as a killed process leaves it
    files.strBefore = ReadFileBytes(strSource);
    files.strWal = ReadFileBytes(strSource + "-wal");
    EXPECT_EQ(database.Close(), LNNOERROR);

    // SQLite's own checkpoint of that copy gives the file the interrupted one was writing
    const std::string strComplete = dir.Join("complete.nsf");
    WriteFileBytes(strComplete, files.strBefore);
    WriteFileBytes(strComplete + "-wal", files.strWal);
    sqlite3* pDb = nullptr;
    EXPECT_EQ(sqlite3_open_v2(strComplete.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // a first read opens the log; a checkpoint before it would find none
    EXPECT_EQ(sqlite3_exec(pDb, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(pDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(pDb);
    sqlite3_close_v2(pDb);
    files.strAfter = ReadFileBytes(strComplete);

    files.nPageSize = GetBigEndian32(files.strAfter, kPageSizeOffset) >> 16;
    if (files.nPageSize == 1) files.nPageSize = 65536;
    files.nPagesBefore = files.strBefore.size() / files.nPageSize;
    files.nPagesAfter = GetBigEndian32(files.strAfter, kPageCountOffset);
    return files;
}

enum class ELog { kIntact, kMissing, kHeaderOnly, kFirstFrameDamaged };

struct CShortFileCase {
    const char* pszName;
    // bytes of the completed file the checkpoint had written when it was killed
    size_t (*written)(const CCheckpointFiles& files);
    ELog nLog;
    LNSTATUS nExpected;
};

void PrintTo(const CShortFileCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

size_t FirstPage(const CCheckpointFiles& files)
{
    return files.nPageSize;
}

size_t HalfOfTheNewPages(const CCheckpointFiles& files)
{
    return (files.nPagesBefore + (files.nPagesAfter - files.nPagesBefore) / 2) * files.nPageSize;
}

size_t AllButTheLastPage(const CCheckpointFiles& files)
{
    return (files.nPagesAfter - 1) * files.nPageSize;
}

size_t LastPageInPart(const CCheckpointFiles& files)
{
    return AllButTheLastPage(files) + files.nPageSize / 2;
}

class NotesStoreInterruptedCheckpoint : public ::testing::TestWithParam<CShortFileCase> {};

TEST_P(NotesStoreInterruptedCheckpoint, OpensWholeOnlyWhenTheLogHoldsTheMissingPages)
{
    CScratchDir sourceDir;
    const CCheckpointFiles files = MakeCheckpointFiles(sourceDir);
    ASSERT_GT(files.nPageSize, 0U);
    ASSERT_GT(files.nPagesAfter, files.nPagesBefore + 2) << "the log does not extend the file";
    ASSERT_EQ(files.strAfter.size(), files.nPagesAfter * files.nPageSize);

    // the pages the checkpoint had reached hold their new bytes, the rest their old ones
    const size_t nWritten = GetParam().written(files);
    std::string strShort = files.strAfter.substr(0, nWritten);
    if (nWritten < files.strBefore.size()) strShort += files.strBefore.substr(nWritten);
    ASSERT_LT(strShort.size(), files.nPagesAfter * files.nPageSize);

    CScratchDir dir;
    const std::string strPath = dir.Join("killed.nsf");
    WriteFileBytes(strPath, strShort);
    std::string strWal = files.strWal;
    switch (GetParam().nLog) {
    case ELog::kIntact:
        break;
    case ELog::kMissing:
        strWal.clear();
        break;
    case ELog::kHeaderOnly:
        strWal.resize(kWalHeaderSize);
        break;
    case ELog::kFirstFrameDamaged:
        strWal[kWalHeaderSize + kWalFrameHeaderSize + 100] ^= 0x01;
        break;
    }
    if (!strWal.empty()) WriteFileBytes(strPath + "-wal", strWal);
    const std::vector<std::string> vBefore = dir.List();

    if (GetParam().nExpected != LNNOERROR) {
        CNotesStoreReader reader;
        EXPECT_EQ(reader.Open(strPath), GetParam().nExpected) << reader.GetLastErrorText();
        LNNotesSession session;
        ASSERT_EQ(session.Initialize(), LNNOERROR);
        LNDatabase database;
        ASSERT_EQ(session.GetDatabase(strPath, &database), LNNOERROR);
        EXPECT_EQ(database.Open(), GetParam().nExpected) << database.GetLastErrorText();
        EXPECT_NE(database.GetLastErrorText().find("truncated"), std::string::npos) << database.GetLastErrorText();
        EXPECT_EQ(dir.List(), vBefore);
        EXPECT_TRUE(ReadFileBytes(strPath) == strShort) << "file changed";
        return;
    }

    EXPECT_TRUE(CheckStoreHoldsDocuments(strPath, files.vUnids, ""));
    // the next writer completes the file and leaves it without a log
    {
        LNNotesSession session;
        ASSERT_EQ(session.Initialize(), LNNOERROR);
        LNDatabase database;
        ASSERT_EQ(session.GetDatabase(strPath, &database), LNNOERROR);
        ASSERT_EQ(database.Open(), LNNOERROR) << database.GetLastErrorText();
        EXPECT_FALSE(database.IsReadOnly());
        EXPECT_EQ(database.Close(), LNNOERROR);
    }
    EXPECT_GE(ReadFileBytes(strPath).size(), files.nPagesAfter * files.nPageSize);
    const std::vector<std::string> vAfter = dir.List();
    EXPECT_EQ(std::count(vAfter.begin(), vAfter.end(), "killed.nsf-wal"), 0);
    int64_t nDocuments = 0;
    EXPECT_TRUE(CheckStoreHoldsDocuments(strPath, files.vUnids, "", &nDocuments));
    EXPECT_EQ(nDocuments, kDocuments);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NotesStoreInterruptedCheckpoint,
    ::testing::Values(
        CShortFileCase{"first_page_written", FirstPage, ELog::kIntact, LNNOERROR},
        CShortFileCase{"half_of_the_new_pages_written", HalfOfTheNewPages, ELog::kIntact, LNNOERROR},
        CShortFileCase{"last_page_written_in_part", LastPageInPart, ELog::kIntact, LNNOERROR},
        CShortFileCase{"no_log", AllButTheLastPage, ELog::kMissing, LNERR_DAMAGED_DATABASE},
        CShortFileCase{"no_log_last_page_in_part", LastPageInPart, ELog::kMissing, LNERR_DAMAGED_DATABASE},
        CShortFileCase{"log_without_frames", FirstPage, ELog::kHeaderOnly, LNERR_DAMAGED_DATABASE},
        CShortFileCase{"log_damaged_in_its_first_frame", AllButTheLastPage, ELog::kFirstFrameDamaged,
                       LNERR_DAMAGED_DATABASE}),
    [](const auto& info) { return std::string(info.param.pszName); });

} // namespace
