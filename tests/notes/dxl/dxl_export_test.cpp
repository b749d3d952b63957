// The export of a whole database: a file per folder with its documents in order, one
// for the documents in no folder, the index, and an output folder it never overwrites.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_limit.h"
#include "dxl_parsed.h"
#include "lnapi_test_support.h"
#include "notes/dxl/dxl_export.h"
#include "notes/dxl/dxl_read_ahead.h"
#include "notes/lnapi/notes_store_reader.h"

namespace {

// Each test gets its own scratch folder holding export.nsf. A test closes m_database before
// opening a CNotesStoreReader on the same path.
class DxlExportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_session.Initialize(), LNNOERROR);
        ASSERT_EQ(m_session.CreateDatabase(m_strPath, &m_database), LNNOERROR);
    }

    // The document is saved before it is added to folders. The order of the AddDocument calls sets
    // each folder's document order, which the exported files keep.
    void AddDocument(const std::string& strSubject, const std::vector<LNViewFolder*>& folders)
    {
        LNDocument document;
        ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
        LNText subject;
        subject << LNString(strSubject);
        document.CreateItem("Subject", subject, 4, 0x20000);
        document.Save(0);
        for (LNViewFolder* pFolder : folders)
            pFolder->FolderAddDocument(document);
    }

    // Subjects of the documents of one exported file, in order, each with the folder
    // its $OrvaneFolder names.
    std::vector<std::string> ReadExported(const std::string& strFile)
    {
        // The file is read under out/. After a failed parse the test fails and an empty list is
        // returned, so the later comparison fails too.
        const CXmlDocPtr pDoc = ParseXml(ReadFileBytes(m_dir.Join("out/" + strFile)));
        EXPECT_TRUE(pDoc) << strFile;
        std::vector<std::string> vecDocuments;
        if (!pDoc)
            return vecDocuments;
        for (xmlNode* pDocument : FindElements(xmlDocGetRootElement(pDoc.get()), "document"))
            vecDocuments.push_back(ReadDxlText(FindItemElement(pDocument, "Subject")) + " @"
                                   + ReadDxlText(FindItemElement(pDocument, "$OrvaneFolder")));
        return vecDocuments;
    }

    CScratchDir m_dir;
    // Initialised from m_dir, so m_dir must stay declared above it: members are built in
    // declaration order.
    std::string m_strPath = m_dir.Join("export.nsf");
    LNNotesSession m_session;
    LNDatabase m_database;
};

// Both is written to two files, so DocumentsWritten counts 2 + 1 + 2 = 5 from four documents. The
// nested folder's backslash becomes a hyphen in its file name. The index holds a header line and
// then one tab-separated line per file, ending with no-folder.dxl and an empty folder column.
TEST_F(DxlExportRun, WritesEachFolderAndTheDocumentsInNoFolder)
{
    LNViewFolder inbox;
    LNViewFolder archive;
    ASSERT_EQ(m_database.CreateFolder("Inbox", &inbox), LNNOERROR);
    ASSERT_EQ(m_database.CreateFolder("Inbox\\Archive", &archive), LNNOERROR);
    AddDocument("first", {&inbox});
    AddDocument("loose", {});
    AddDocument("both", {&inbox, &archive});
    AddDocument("second loose", {});
    ASSERT_EQ(m_database.Close(), LNNOERROR);

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CDxlExportReport report;
    std::string strError;
    ASSERT_TRUE(ExportDxl(reader, m_dir.Join("out"), &report, &strError)) << strError;

    EXPECT_EQ(ReadExported("Inbox.dxl"), (std::vector<std::string>{"first @Inbox", "both @Inbox"}));
    EXPECT_EQ(ReadExported("Inbox-Archive.dxl"), (std::vector<std::string>{"both @Inbox\\Archive"}));
    EXPECT_EQ(ReadExported("no-folder.dxl"), (std::vector<std::string>{"loose @", "second loose @"}));
    EXPECT_EQ(ReadFileBytes(m_dir.Join("out/index.txt")), "# file\tdocuments\tfolder\n"
                                                          "Inbox.dxl\t2\tInbox\n"
                                                          "Inbox-Archive.dxl\t1\tInbox\\Archive\n"
                                                          "no-folder.dxl\t2\t\n");
    EXPECT_EQ(report.DocumentsWritten, 5);
    EXPECT_TRUE(report.Refused.empty());
}

// The same reader, report and error string are reused across calls. A regular file, a symbolic
// link to a folder, and a folder already filled by an earlier export are all refused; the regular
// file's content is left as it was.
TEST_F(DxlExportRun, NeverWritesIntoAFolderThatHoldsFilesOrOverAFile)
{
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    const std::string strFile = m_dir.Join("a-file");
    WriteFileBytes(strFile, "kept");
    CDxlExportReport report;
    std::string strError;
    EXPECT_FALSE(ExportDxl(reader, strFile, &report, &strError));
    EXPECT_NE(strError.find("not a folder"), std::string::npos) << strError;
    EXPECT_EQ(ReadFileBytes(strFile), "kept");

    // The link points at the scratch folder itself, so only its being a link can be the reason for
    // the refusal.
    ASSERT_EQ(::symlink(m_dir.Path().c_str(), m_dir.Join("link").c_str()), 0);
    EXPECT_FALSE(ExportDxl(reader, m_dir.Join("link"), &report, &strError));
    EXPECT_EQ(::mkdir(m_dir.Join("empty").c_str(), 0700), 0);
    EXPECT_TRUE(ExportDxl(reader, m_dir.Join("empty"), &report, &strError)) << strError;
    EXPECT_FALSE(ExportDxl(reader, m_dir.Join("empty"), &report, &strError));
    EXPECT_NE(strError.find("not empty"), std::string::npos) << strError;
}

TEST_F(DxlExportRun, RefusesAFolderOthersMayWrite)
{
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    const std::string strShared = m_dir.Join("shared");
    ASSERT_EQ(::mkdir(strShared.c_str(), 0700), 0);
    // chmod sets 0777 exactly, since the mode given to mkdir is reduced by the umask.
    ASSERT_EQ(::chmod(strShared.c_str(), 0777), 0);
    CDxlExportReport report;
    std::string strError;
    EXPECT_FALSE(ExportDxl(reader, strShared, &report, &strError));
    EXPECT_NE(strError.find("others may write"), std::string::npos) << strError;
    // With 0755 others can no longer write, and the same folder is accepted.
    ASSERT_EQ(::chmod(strShared.c_str(), 0755), 0);
    EXPECT_TRUE(ExportDxl(reader, strShared, &report, &strError)) << strError;
}

// With MaxPartDocuments 2, five documents give files of 2, 2 and 1: the base name, then -part2 and
// -part3. The folder's two-byte character becomes one underscore in the file names, while the
// index keeps the original name. An empty no-folder.dxl is still listed, with 0 documents.
TEST_F(DxlExportRun, SplitsAFolderIntoPartsListedInTheIndex)
{
    LNViewFolder inbox;
    ASSERT_EQ(m_database.CreateFolder("Eing\xC3\xA4nge", &inbox), LNNOERROR);
    for (const char* pszSubject : {"1", "2", "3", "4", "5"})
        AddDocument(pszSubject, {&inbox});
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CDxlExportReport report;
    std::string strError;
    CDxlExportOptions options;
    options.MaxPartDocuments = 2;
    ASSERT_TRUE(ExportDxl(reader, m_dir.Join("out"), &report, &strError, options)) << strError;
    EXPECT_EQ(ReadExported("Eing_nge-part3.dxl"), (std::vector<std::string>{"5 @Eing\xC3\xA4nge"}));
    EXPECT_EQ(ReadFileBytes(m_dir.Join("out/index.txt")), "# file\tdocuments\tfolder\n"
                                                          "Eing_nge.dxl\t2\tEing\xC3\xA4nge\n"
                                                          "Eing_nge-part2.dxl\t2\tEing\xC3\xA4nge\n"
                                                          "Eing_nge-part3.dxl\t1\tEing\xC3\xA4nge\n"
                                                          "no-folder.dxl\t0\t\n");
}

TEST_F(DxlExportRun, StoppedExportLeavesNoUnfinishedFileAndNoIndex)
{
    LNViewFolder inbox;
    ASSERT_EQ(m_database.CreateFolder("Inbox", &inbox), LNNOERROR);
    AddDocument("1", {&inbox});
    AddDocument("2", {&inbox});
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CDxlExportReport report;
    std::string strError;
    int nAsked = 0;
    CDxlExportOptions options;
    // Returns false on the first ask (1 > 1) and true from the second on, so the export stops
    // after it has started writing Inbox.dxl.
    options.IsStopRequested = [&nAsked] { return ++nAsked > 1; };
    EXPECT_FALSE(ExportDxl(reader, m_dir.Join("out"), &report, &strError, options));
    EXPECT_NE(strError.find("stopped"), std::string::npos) << strError;
    EXPECT_NE(strError.find("Inbox.dxl"), std::string::npos) << strError;
    // The output folder exists but holds nothing: the unfinished Inbox.dxl was removed and no
    // index was written.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Join("out")));
}

TEST_F(DxlExportRun, RefusesADocumentWhoseIdIsNoUnidAndGoesOn)
{
    AddDocument("crafted", {});
    AddDocument("sound", {});
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(sqlite3_open(m_strPath.c_str(), &pDb), SQLITE_OK);
        // Closes the database on every way out of the block, including a failing ASSERT, and
        // before the reader opens the file.
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(pDb, sqlite3_close);
        // 30 letters plus two control characters make a 32-character id. min(note_id) picks the
        // first stored note, which is taken here to be "crafted".
        ASSERT_EQ(sqlite3_exec(pDb,
                               "UPDATE notes SET unid = 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' || char(1) || char(27) "
                               "WHERE note_id = (SELECT min(note_id) FROM notes)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CDxlExportReport report;
    std::string strError;
    ASSERT_TRUE(ExportDxl(reader, m_dir.Join("out"), &report, &strError)) << strError;
    ASSERT_EQ(report.Refused.size(), 1u);
    // The refusal names the id's control characters in escaped \x form and gives the reason; the
    // export still succeeds and writes the other document.
    EXPECT_NE(report.Refused[0].find("\\x01\\x1B: its universal ID is not 32 hexadecimal digits"), std::string::npos)
        << report.Refused[0];
    EXPECT_EQ(ReadExported("no-folder.dxl"), (std::vector<std::string>{"sound @"}));
}

// A document whose attachment needs more memory than is left fails alone: the export
// goes on, names it, and the file holds the documents around it, still well-formed.
TEST_F(DxlExportRun, ADocumentTooLargeForTheMemoryLeftFailsAlone)
{
    // 2 << 20 is 2097152 bytes, and the limit below is set to that same size.
    constexpr size_t kAttachmentBytes = 2 << 20;
    LNViewFolder inbox;
    ASSERT_EQ(m_database.CreateFolder("Inbox", &inbox), LNNOERROR);
    AddDocument("before", {&inbox});
    {
        LNDocument document;
        ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
        LNText subject;
        subject << LNString("huge");
        document.CreateItem("Subject", subject, 4, 0x20000);
        ASSERT_EQ(document.CreateAttachment("big.bin", std::string(kAttachmentBytes, 'x')), LNNOERROR);
        ASSERT_EQ(document.Save(0), LNNOERROR);
        inbox.FolderAddDocument(document);
    }
    AddDocument("after", {&inbox});
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CDxlExportReport report;
    std::string strError;
    bool bExported = false;
    {
        // The limit lasts only for the export's scope, so the reads and checks that follow run
        // without it.
        const CAllocationLimit limit(kAttachmentBytes);
        bExported = ExportDxl(reader, m_dir.Join("out"), &report, &strError);
    }
    ASSERT_TRUE(bExported) << strError;
    ASSERT_EQ(report.Refused.size(), 1u);
    EXPECT_NE(report.Refused[0].find("not enough memory"), std::string::npos) << report.Refused[0];
    // The file holds the documents before and after the failed one, still well-formed, and two
    // documents are counted as written.
    EXPECT_EQ(ReadExported("Inbox.dxl"), (std::vector<std::string>{"before @Inbox", "after @Inbox"}));
    EXPECT_EQ(report.DocumentsWritten, 2);
}

// Documents read ahead come in the list's order, however small the budget, and a
// document the database does not hold ends the reading at its place with the reason.
TEST_F(DxlExportRun, ReadAheadKeepsTheOrderAndStopsAtADocumentItCannotRead)
{
    for (const char* pszSubject : {"one", "two", "three", "four"})
        AddDocument(pszSubject, {});
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    std::vector<std::string> vecUnids;
    ASSERT_EQ(reader.ListDocuments(&vecUnids), LNNOERROR);
    // Adds an extra id at index 3, before the fourth document; the test expects it to be unread
    // and its error to name that id.
    vecUnids.insert(vecUnids.begin() + 3, std::string(32, '0'));
    // A budget of one document and a budget of 64 must give the same order.
    for (const size_t nBudgetDocuments : {size_t{1}, size_t{64}}) {
        std::vector<std::string> vecSubjects;
        CDxlReadAhead readAhead(reader, vecUnids, 1, nBudgetDocuments);
        // Next is called only four times, so the document after the unread id is never asked for.
        for (size_t n = 0; n < 4; ++n) {
            const CDxlReadAhead::CResult result = readAhead.Next();
            if (!result.Read) {
                EXPECT_NE(result.Error.find(std::string(32, '0')), std::string::npos) << result.Error;
                vecSubjects.push_back("(unread)");
                continue;
            }
            const LNItem* pSubject = nullptr;
            // The loop does not stop at a match, so the last Subject item found is the one used.
            for (const LNItem& item : result.Document.Items)
                if (item.GetName().GetBytes() == "Subject")
                    pSubject = &item;
            ASSERT_NE(pSubject, nullptr);
            vecSubjects.push_back(pSubject->GetText().GetValues().at(0).GetBytes());
        }
        EXPECT_EQ(vecSubjects, (std::vector<std::string>{"one", "two", "three", "(unread)"})) << nBudgetDocuments;
    }
}

// A written file that fails its check (made to fail here: the writer's files pass) is
// removed and named; the files before it are kept, the one written while it was being
// checked is removed too, and no index is written.
struct CFailedCheckCase {
    const char* Name;
    int FailingCheck;  // 1 for the first file checked
    // The file the error must name, both as not well-formed and as removed.
    const char* NamedFile;
    // The files left in the output folder, in sorted order.
    std::vector<std::string> KeptFiles;
};

void PrintTo(const CFailedCheckCase& failedCase, std::ostream* pOut)
{
    *pOut << failedCase.Name;
}

// Adds the row parameter to DxlExportRun, so every row also gets a fresh database and scratch
// folder.
class DxlExportFailedCheck : public DxlExportRun, public ::testing::WithParamInterface<CFailedCheckCase> {};

// Five documents in parts of two give Inbox.dxl, Inbox-part2.dxl and Inbox-part3.dxl, with
// no-folder.dxl last, so the fourth check is no-folder.dxl's. In the Middle row, Inbox-part3.dxl,
// written while part 2 was being checked, is removed as well.
TEST_P(DxlExportFailedCheck, RemovesAndNamesTheFileAndKeepsTheOnesBefore)
{
    LNViewFolder inbox;
    ASSERT_EQ(m_database.CreateFolder("Inbox", &inbox), LNNOERROR);
    for (const char* pszSubject : {"1", "2", "3", "4", "5"})
        AddDocument(pszSubject, {&inbox});
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CDxlExportReport report;
    std::string strError;
    CDxlExportOptions options;
    options.MaxPartDocuments = 2;
    std::atomic<int> nChecked = 0;
    // The counter is atomic because, as the comment above says, a file may be checked while the
    // next one is written. The check's int argument is ignored, and only the row's check returns
    // false.
    options.IsWellFormed = [&nChecked](int) { return ++nChecked != GetParam().FailingCheck; };

    EXPECT_FALSE(ExportDxl(reader, m_dir.Join("out"), &report, &strError, options));
    const std::string strNamed = GetParam().NamedFile;
    EXPECT_NE(strError.find(strNamed + ": the written file is not well-formed XML"), std::string::npos) << strError;
    EXPECT_NE(strError.find("the unfinished " + strNamed + " was removed"), std::string::npos) << strError;
    std::vector<std::string> vecFiles;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Join("out")))
        vecFiles.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no fixed order; "Inbox-part2.dxl" sorts before
    // "Inbox.dxl" since '-' comes before '.'.
    std::sort(vecFiles.begin(), vecFiles.end());
    EXPECT_EQ(vecFiles, GetParam().KeptFiles);
    // The report lists only the files that were kept.
    EXPECT_EQ(report.Files.size(), GetParam().KeptFiles.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DxlExportFailedCheck,
    ::testing::Values(CFailedCheckCase{"First", 1, "Inbox.dxl", {}},
                      CFailedCheckCase{"Middle", 2, "Inbox-part2.dxl", {"Inbox.dxl"}},
                      CFailedCheckCase{"LastBeforeTheIndex", 4, "no-folder.dxl",
                                       {"Inbox-part2.dxl", "Inbox-part3.dxl", "Inbox.dxl"}}),
    [](const ::testing::TestParamInfo<CFailedCheckCase>& info) { return std::string(info.param.Name); });

} // namespace
