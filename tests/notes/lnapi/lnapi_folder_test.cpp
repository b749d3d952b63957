// Folders nest with "\" and are found ignoring case; names and values that look like SQL
// are stored literally.

#include "lnapi_test_support.h"

namespace {

// Each test gets its own scratch directory and a new empty database in it. The database is created
// by SetUp and left open.
class NotesStoreFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session must be initialized before it can create the database. An ASSERT failure
        // here stops the test before its body runs.
        ASSERT_EQ(m_session.Initialize(), LNNOERROR);
        ASSERT_EQ(m_session.CreateDatabase(m_strPath, &m_database), LNNOERROR);
    }

    CScratchDir m_dir;
    // This member uses m_dir, so it must stay declared after m_dir: members are initialized in
    // declaration order.
    std::string m_strPath = m_dir.Join("folders.nsf");
    LNNotesSession m_session;
    LNDatabase m_database;
};

// One lookup row: the folder is created under strCreated and then looked up under strLookedUp.
// bFound says whether that lookup should succeed.
struct CLookupCase {
    const char* pszName;
    std::string strCreated;
    std::string strLookedUp;
    bool bFound;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const CLookupCase& row, std::ostream* pOut)
{
    *pOut << row.pszName;
}

// Each row runs on a fresh fixture, so no folder from an earlier row is present.
class NotesStoreFolderLookup : public NotesStoreFolders,
                               public ::testing::WithParamInterface<CLookupCase> {};

TEST_P(NotesStoreFolderLookup, FindsByNameIgnoringCase)
{
    LNViewFolder created;
    ASSERT_EQ(m_database.CreateFolder(GetParam().strCreated, &created), LNNOERROR);
    LNViewFolder found;
    const LNSTATUS nStatus = m_database.GetViewFolder(GetParam().strLookedUp, &found);
    // A lookup that misses must report LNERR_FOLDER_NOT_FOUND, not some other failure.
    EXPECT_EQ(nStatus, GetParam().bFound ? LNNOERROR : LNERR_FOLDER_NOT_FOUND);
    if (GetParam().bFound) {
        // the folder keeps the case it was made with
        EXPECT_EQ(found.GetName().GetBytes(), GetParam().strCreated);
        // Creating a folder under a spelling the lookup matched must collide. So the uniqueness
        // check folds case the same way the lookup does.
        LNViewFolder duplicate;
        EXPECT_EQ(m_database.CreateFolder(GetParam().strLookedUp, &duplicate), LNERR_FOLDER_EXISTS);
    } else {
        // On a miss the out folder is left unopened.
        EXPECT_FALSE(found.IsOpen());
    }
}

// Case folding covers Latin, Greek, Cyrillic and fullwidth letters. Only exact paths match: in the
// parent and child rows, "Archive" and "Archive\Inbox" are different folders. A trailing blank is
// not trimmed, and "/" does not nest. Names that are not valid UTF-8 still match when only their
// ASCII letters differ in case, but a differing non-ASCII byte does not match.
INSTANTIATE_TEST_SUITE_P(
    Rows, NotesStoreFolderLookup,
    ::testing::Values(
        CLookupCase{"same", "Archive\\Inbox\\2015", "Archive\\Inbox\\2015", true},
        CLookupCase{"ascii_case", "Archive\\Inbox\\2015", "ARCHIVE\\inbox\\2015", true},
        CLookupCase{"latin1", "Été\\Ñandú", "éTÉ\\ñANDÚ", true},
        CLookupCase{"latin_extended", "Łódź\\Žluťoučký", "łÓDŹ\\žLUŤOUČKÝ", true},
        CLookupCase{"greek", "Εισερχόμενα", "ΕΙΣΕΡΧΌΜΕΝΑ", true},
        CLookupCase{"cyrillic", "Входящие\\Ёлка", "ВХОДЯЩИЕ\\ёЛКА", true},
        CLookupCase{"fullwidth", "Ｍａｉｌ", "ＭＡＩＬ", true},
        CLookupCase{"parent_is_another_folder", "Archive\\Inbox", "Archive", false},
        CLookupCase{"child_is_another_folder", "Archive", "Archive\\Inbox", false},
        CLookupCase{"trailing_blank_differs", "Inbox", "Inbox ", false},
        CLookupCase{"slash_is_not_nesting", "Inbox\\2015", "Inbox/2015", false},
        CLookupCase{"different_letter", "Inbox", "Inbix", false},
        CLookupCase{"ill_formed_utf8_ascii_case", "Caf\xE9", "CAF\xE9", true},
        CLookupCase{"ill_formed_utf8_not_replacement", "Caf\xE9", "Caf\xE8", false}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(NotesStoreFolders, ListedNestedInNameOrder)
{
    // The folders are created out of order, so the listed order cannot come from insertion. "a\z"
    // is created before any "A" exists.
    for (const char* pszName : {"b", "A B", "a\\z", "A", "a\\B\\c", "A-b"}) {
        LNViewFolder folder;
        ASSERT_EQ(m_database.CreateFolder(pszName, &folder), LNNOERROR) << pszName;
    }
    LNViewFolder folder;
    // The empty name is refused and adds nothing, so the list below holds exactly the six names.
    EXPECT_EQ(m_database.CreateFolder("", &folder), LNERR_INVALID_FOLDER_NAME);
    CNotesStoreReader reader;
    // The reader attaches to the database that is still open rather than opening its path.
    ASSERT_EQ(reader.Attach(m_database), LNNOERROR);
    std::vector<CStoredFolder> vFolders;
    ASSERT_EQ(reader.ListFolders(&vFolders), LNNOERROR);
    std::vector<std::string> vNames;
    for (const CStoredFolder& stored : vFolders) vNames.push_back(stored.Name.GetBytes());
    // This order comes from comparing the names path component by component, ignoring case. "A"
    // sorts first because it is a prefix of "a\B\c". "a\B\c" sorts before "a\z" because B comes
    // before z. "A B" sorts before "A-b" because a blank sorts before "-".
    EXPECT_EQ(vNames, std::vector<std::string>({"A", "a\\B\\c", "a\\z", "A B", "A-b", "b"}));
}

TEST_F(NotesStoreFolders, SqlInNamesAndValuesIsStoredLiterally)
{
    const std::string strEvil = "x'); DROP TABLE notes; --";
    const std::string strEvil2 = "\"; DELETE FROM folders WHERE ''='";
    // This is the source file for the attachment made below.
    WriteFileBytes(m_dir.Join("a.bin"), "bytes");
    ASSERT_EQ(m_database.SetTitle(strEvil), LNNOERROR);
    LNViewFolder folder;
    // The folder nests strEvil's quoted text under a parent, so both parts of the path carry SQL.
    ASSERT_EQ(m_database.CreateFolder(strEvil + "\\" + strEvil2, &folder), LNNOERROR);
    LNDocument document;
    ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
    LNText value;
    value << LNString(strEvil2) << LNString(strEvil);
    document.CreateItem(strEvil, value, 4, 0x20000);
    document.CreateAttachment(m_dir.Join("a.bin"), strEvil2, 1);
    document.Save(0);
    // The document is added to the folder only after it is saved.
    folder.FolderAddDocument(document);
    const std::string strUnid = document.GetUniversalID().GetBytes();
    // The database is closed so the reader below opens the file from its path.
    ASSERT_EQ(m_database.Close(), LNNOERROR);

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    std::string strTitle;
    ASSERT_EQ(reader.GetTitle(&strTitle), LNNOERROR);
    EXPECT_EQ(strTitle, strEvil);
    std::vector<std::string> vUnids;
    // A lookup by the SQL-bearing nested name returns exactly the one document.
    ASSERT_EQ(reader.ListFolderDocuments(strEvil + "\\" + strEvil2, &vUnids), LNNOERROR);
    EXPECT_EQ(vUnids, std::vector<std::string>({strUnid}));
    CStoredDocument stored;
    ASSERT_EQ(reader.ReadDocument(strUnid, true, &stored), LNNOERROR);
    ASSERT_EQ(stored.Items.size(), 1U);
    EXPECT_EQ(stored.Items[0].GetName().GetBytes(), strEvil);
    EXPECT_EQ(stored.Items[0].GetText(), value);
    ASSERT_EQ(stored.Attachments.size(), 1U);
    EXPECT_EQ(stored.Attachments[0].GetAttachmentName().GetBytes(), strEvil2);
    // a UNID that is SQL finds nothing and harms nothing
    EXPECT_EQ(reader.ReadDocument("' OR '1'='1", false, &stored), LNERR_NOTE_NOT_FOUND);
    std::string strIntegrity;
    // Integrity still passes after every write and read above.
    EXPECT_EQ(reader.CheckIntegrity(&strIntegrity), LNNOERROR);
}

} // namespace
