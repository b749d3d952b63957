// A new database is created exclusively: whatever stands at its path (a file, a link to
// a file, a dangling link, a directory) makes the creation fail and stays untouched.
// A design-only copy holds the template's design and nothing of its documents.

#include "lnapi_test_support.h"
#include "sqlite_faults.h"

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CExclusiveCase {
    const char* pszName;
    std::function<void(const CScratchDir& dir, const std::string& strPath)> make;
    LNSTATUS nExpected;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const CExclusiveCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

class NotesStoreExclusiveCreation : public ::testing::TestWithParam<CExclusiveCase> {};

TEST_P(NotesStoreExclusiveCreation, RefusesWhatStandsAtThePath)
{
    CScratchDir dir;
    const std::string strPath = dir.Join("output.nsf");
    GetParam().make(dir, strPath);
    const std::vector<std::string> vBefore = dir.List();
    std::string strTargetBefore = ReadFileBytes(dir.Join("victim.txt"));

    LNNotesSession session;
    ASSERT_EQ(session.Initialize(), LNNOERROR);
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(1);
    LNDatabase database;
    const LNSTATUS nStatus =
        session.CreateDatabaseCopyOrReplica(SampleTemplatePath(), "", strPath, "", options, &database, 0);
    EXPECT_EQ(nStatus, GetParam().nExpected) << database.GetLastErrorText();
    EXPECT_FALSE(database.IsOpen());
    EXPECT_EQ(dir.List(), vBefore);
    EXPECT_EQ(ReadFileBytes(dir.Join("victim.txt")), strTargetBefore);

    LNDatabase blank;
    EXPECT_EQ(session.CreateDatabase(strPath, &blank), GetParam().nExpected);
    EXPECT_EQ(dir.List(), vBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NotesStoreExclusiveCreation,
    ::testing::Values(
        CExclusiveCase{"regular_file",
                       [](const CScratchDir&, const std::string& p) { WriteFileBytes(p, "keep me"); },
                       LNERR_FILE_EXISTS},
        CExclusiveCase{"symlink_to_file",
                       [](const CScratchDir& d, const std::string& p) {
                           WriteFileBytes(d.Join("victim.txt"), "precious");
                           ASSERT_EQ(::symlink(d.Join("victim.txt").c_str(), p.c_str()), 0);
                       },
                       LNERR_FILE_EXISTS},
        CExclusiveCase{"dangling_symlink",
                       [](const CScratchDir& d, const std::string& p) {
                           ASSERT_EQ(::symlink(d.Join("victim.txt").c_str(), p.c_str()), 0);
                       },
                       LNERR_FILE_EXISTS},
        CExclusiveCase{"directory",
                       [](const CScratchDir&, const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
                       LNERR_FILE_EXISTS}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(NotesStoreCreation, MissingFolderOrTemplateFailsAndLeavesNothing)
{
    CScratchDir dir;
    LNNotesSession session;
    LNDatabase database;
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(1);
    EXPECT_EQ(session.CreateDatabaseCopyOrReplica(SampleTemplatePath(), "", dir.Join("x.nsf"), "", options,
                                                  &database),
              LNERR_SESSION_NOT_INITIALIZED);
    ASSERT_EQ(session.Initialize(), LNNOERROR);
    EXPECT_EQ(session.CreateDatabaseCopyOrReplica(SampleTemplatePath(), "", dir.Join("no/such/x.nsf"), "",
                                                  options, &database),
              LNERR_FILE_NOT_FOUND);
    EXPECT_EQ(session.CreateDatabaseCopyOrReplica(dir.Join("sample.nsf"), "", dir.Join("x.nsf"), "", options,
                                                  &database),
              LNERR_FILE_NOT_FOUND);
    EXPECT_NE(database.GetLastErrorText().find("sample.nsf"), std::string::npos) << database.GetLastErrorText();
    EXPECT_EQ(session.CreateDatabaseCopyOrReplica(SampleTemplatePath(), "server", dir.Join("x.nsf"), "",
                                                  options, &database),
              LNERR_SERVER_NOT_SUPPORTED);
    EXPECT_TRUE(dir.List().empty());
}

class NotesStoreTemplateCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_session.Initialize(), LNNOERROR);
        LNDatabase source;
        ASSERT_EQ(m_session.CreateDatabase(m_strTemplate, &source), LNNOERROR);
        ASSERT_EQ(source.SetTitle("Team template"), LNNOERROR);
        LNText fields;
        fields << "Subject";
        ASSERT_EQ(source.CreateFormDesign("Memo", fields), LNNOERROR);
        ASSERT_EQ(source.CreateFolder("Shared\\Projects", &m_folder), LNNOERROR);
        LNDocument document;
        ASSERT_EQ(source.CreateDocument(&document), LNNOERROR);
        LNText subject;
        subject << LNString(kSecret);
        document.CreateItem("Subject", subject, 4, 0x20000);
        document.Save(0);
        m_folder.FolderAddDocument(document);
        m_strTemplateReplica = source.GetReplicaID().GetBytes();
        ASSERT_EQ(source.Close(), LNNOERROR);
    }

    static constexpr const char* kSecret = "only-in-the-template-7f3a";
    CScratchDir m_dir;
    std::string m_strTemplate = m_dir.Join("template.nsf");
    std::string m_strTemplateReplica;
    LNNotesSession m_session;
    LNViewFolder m_folder;
};

// A template is only read: never opened for writing, so nothing (no log, no index) is
// made beside it, whoever copies it (root included) and however the copy ends.
TEST_F(NotesStoreTemplateCopy, TemplateIsNeverOpenedForWriting)
{
    const CSqliteFaults faults;  // records what is opened
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(true);
    LNDatabase copy;
    ASSERT_EQ(m_session.CreateDatabaseCopyOrReplica(m_strTemplate, "", m_dir.Join("copy.nsf"), "", options, &copy, 0),
              LNNOERROR) << copy.GetLastErrorText();
    const std::vector<std::string> vOpened = faults.FilesOpened();
    EXPECT_NE(std::find(vOpened.begin(), vOpened.end(), m_strTemplate), vOpened.end()) << "the template was read";
    for (const std::string& strName : faults.FilesOpenedForWriting())
        EXPECT_NE(strName.rfind(m_strTemplate, 0), 0u) << strName;
    EXPECT_EQ(copy.Close(), LNNOERROR);
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"copy.nsf", "template.nsf"}));
}

TEST_F(NotesStoreTemplateCopy, DesignOnlyCopyHoldsNoDocumentBytes)
{
    const std::string strBefore = ReadFileBytes(m_strTemplate);
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(1);
    LNDatabase copy;
    ASSERT_EQ(m_session.CreateDatabaseCopyOrReplica(m_strTemplate, "", m_dir.Join("copy.nsf"), "", options,
                                                    &copy, 0),
              LNNOERROR)
        << copy.GetLastErrorText();
    EXPECT_EQ(copy.GetTitle().GetBytes(), "Team template");
    EXPECT_NE(copy.GetReplicaID().GetBytes(), m_strTemplateReplica);
    LNViewFolder folder;
    EXPECT_EQ(copy.GetViewFolder("shared\\projects", &folder), LNNOERROR);
    ASSERT_EQ(copy.Close(), LNNOERROR);

    EXPECT_TRUE(ReadFileBytes(m_strTemplate) == strBefore) << "the template changed";
    EXPECT_EQ(ReadFileBytes(m_dir.Join("copy.nsf")).find(kSecret), std::string::npos);
    int64_t nCount = -1;
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_dir.Join("copy.nsf"), {}, "", &nCount));
    EXPECT_EQ(nCount, 0);
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_dir.Join("copy.nsf")), LNNOERROR);
    std::vector<CStoredFolder> vFolders;
    ASSERT_EQ(reader.ListFolders(&vFolders), LNNOERROR);
    ASSERT_EQ(vFolders.size(), 1U);
    EXPECT_EQ(vFolders[0].DocumentCount, 0);
}

TEST_F(NotesStoreTemplateCopy, FullCopyAndReplicaKeepDocumentsAndReplicaId)
{
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(0);
    LNDatabase replica;
    ASSERT_EQ(m_session.CreateDatabaseCopyOrReplica(m_strTemplate, "", m_dir.Join("replica.nsf"), "", options,
                                                    &replica, 1),
              LNNOERROR);
    EXPECT_EQ(replica.GetReplicaID().GetBytes(), m_strTemplateReplica);
    ASSERT_EQ(replica.Close(), LNNOERROR);
    int64_t nCount = 0;
    EXPECT_TRUE(CheckStoreHoldsDocuments(m_dir.Join("replica.nsf"), {}, "", &nCount));
    EXPECT_EQ(nCount, 1);
}

} // namespace
