// What a document writer stores comes back unchanged through the read interface: items
// in order with their kinds, flags and values, attachments with their bytes, folders
// and their documents, the title, and the template's design.

#include "lnapi_test_support.h"

#include <functional>

namespace {

// Each test starts from a fresh copy of the sample template, written to output.nsf in its own
// scratch directory and left open in m_database.
class NotesStoreRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_session.Initialize(800, 0, nullptr, 1, nullptr), LNNOERROR);
        LNCreateDatabaseOptions options;
        options.SetCopyDesignOnly(1);
        // Design only, so the new database holds no documents. The later tests count on that when
        // they expect exactly one, two or three documents.
        ASSERT_EQ(m_session.CreateDatabaseCopyOrReplica(SampleTemplatePath(), "", m_strPath, "",
                                                        options, &m_database, 0),
                  LNNOERROR)
            << m_database.GetLastErrorText();
    }

    // Builds a text value with one entry per string, in order. An empty list gives a
    // default-constructed value.
    LNText Text(std::initializer_list<std::string> values)
    {
        LNText text;
        for (const std::string& strValue : values) text << LNString(strValue);
        return text;
    }

    CScratchDir m_dir;
    // Declared after m_dir so that Join runs on an already constructed directory, because members
    // are initialized in declaration order. Destruction runs in reverse, so m_database and
    // m_session go before the directory is removed.
    std::string m_strPath = m_dir.Join("output.nsf");
    LNNotesSession m_session;
    LNDatabase m_database;
};

TEST_F(NotesStoreRoundTrip, DocumentComesBackAsWritten)
{
    // The length 9 is given explicitly because the bytes contain NULs, at which the const char*
    // constructor alone would stop.
    const std::string strBinary("\x00\x01\xFFzip\x00end", 9);
    WriteFileBytes(m_dir.Join("report.pdf"), strBinary);
    WriteFileBytes(m_dir.Join("empty.txt"), "");
    // 70000 bytes with a NUL first and, last, a byte that is not valid UTF-8 on its own, so the
    // raw pieces must come back as plain bytes and not as C strings or text.
    std::string strHtml(70000, 'h');
    strHtml[0] = '\0';
    strHtml[69999] = '\xE9';

    LNDocument document;
    ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
    LNText form;
    form << "Memo";
    document.CreateItem("Form", form, 4, 0x20000);
    document.CreateItem("From", Text({"Zoë Ångström <zoe@example.org>"}), 4, 0x20000);
    // A list holding one empty string must come back as a one-entry text item, not as nothing.
    document.CreateItem("CopyTo", Text({""}), 4, 0x20000);
    document.CreateItem("Categories", Text({"one", "two", "three"}), 4, 0x20000);
    LNDatetime posted;
    ASSERT_EQ(posted.SetDate(1, 12, 2015), LNNOERROR);
    ASSERT_EQ(posted.SetTime(11, 20, 30, 0), LNNOERROR);
    // 5 hours 30 minutes is 19800 seconds, which reads back as +05:30. Together with SetDate(1,
    // 12, 2015) reading back as 2015-01-12, the expected text shows that the date arguments run
    // month, day, year.
    ASSERT_EQ(posted.SetUtcOffset(5 * 3600 + 1800), LNNOERROR);
    LNDatetimes dates;
    ASSERT_EQ(dates.SetValue(posted), LNNOERROR);
    document.CreateItem("PostedDate", dates, 4, 0x20000);
    // An empty name keeps the file's own name. The next attachment is named report.pdf although it
    // comes from empty.txt, so two attachments share one name.
    document.CreateAttachment(m_dir.Join("report.pdf"), "", 1);
    document.CreateAttachment(m_dir.Join("empty.txt"), "report.pdf", 0);
    // the bytes form: nothing on disk
    document.CreateAttachment("from-memory.bin", std::string_view(strBinary));
    document.CreateItem("Type", Text({"Memo"}), 4, 0x20000);
    // Splits the 70000 bytes into pieces of 32768, 32768 and 4464, each stored as a separate Body
    // item.
    for (size_t nOffset = 0; nOffset < strHtml.size(); nOffset += 32768) {
        const size_t nPiece = std::min<size_t>(32768, strHtml.size() - nOffset);
        LNItem piece;
        document.CreateItem("Body", 21, strHtml.data() + nOffset, static_cast<int64_t>(nPiece), 8,
                            0x10000, &piece);
        EXPECT_EQ(piece.GetRawBytes().size(), nPiece);
    }
    EXPECT_TRUE(document.IsNewNote());
    EXPECT_EQ(document.Save(0), LNNOERROR);
    EXPECT_FALSE(document.IsNewNote());
    // The universal ID is taken after Save, as a 32-character string, and is used to read the
    // document back.
    const std::string strUnid = document.GetUniversalID().GetBytes();
    ASSERT_EQ(strUnid.size(), 32U);
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    // closed, the database is one file again
    EXPECT_EQ(m_dir.List(), std::vector<std::string>({"empty.txt", "output.nsf", "report.pdf"}));

    // The reader opens the closed file afresh, so everything below comes from disk, not from the
    // writer's objects.
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CStoredDocument stored;
    // true asks for attachment content. The read with false further down gets descriptions only.
    ASSERT_EQ(reader.ReadDocument(strUnid, true, &stored), LNNOERROR) << reader.GetLastErrorText();

    std::vector<std::string> vNames;
    // Item names come back in stored order, and attachments are not among them even though they
    // were made between PostedDate and Type.
    for (const LNItem& item : stored.Items) vNames.push_back(item.GetName().GetBytes());
    EXPECT_EQ(vNames, std::vector<std::string>({"Form", "From", "CopyTo", "Categories", "PostedDate",
                                                "Type", "Body", "Body", "Body"}));
    EXPECT_EQ(stored.Items[0].GetText(), form);
    EXPECT_EQ(stored.Items[0].GetFlags(), 4U);
    EXPECT_EQ(stored.Items[1].GetText()[0].GetBytes(), "Zoë Ångström <zoe@example.org>");
    EXPECT_EQ(stored.Items[2].GetKind(), LNITEMKIND_TEXT);
    ASSERT_EQ(stored.Items[2].GetText().GetCount(), 1);
    EXPECT_EQ(stored.Items[2].GetText()[0].GetBytes(), "");
    EXPECT_EQ(stored.Items[3].GetKind(), LNITEMKIND_TEXT_LIST);
    EXPECT_EQ(stored.Items[3].GetText(), Text({"one", "two", "three"}));
    EXPECT_EQ(stored.Items[4].GetKind(), LNITEMKIND_DATETIMES);
    ASSERT_EQ(stored.Items[4].GetDatetimes().GetCount(), 1);
    EXPECT_EQ(stored.Items[4].GetDatetimes()[0], posted);
    EXPECT_EQ(stored.Items[4].GetDatetimes()[0].GetText(), "2015-01-12T11:20:30+05:30");
    std::string strJoined;
    // Items 6 to 8 are the three Body pieces. Joined, they must equal the original 70000 bytes,
    // and the last piece holds 70000 minus 65536, which is 4464 bytes.
    for (size_t i = 6; i < 9; ++i) {
        EXPECT_EQ(stored.Items[i].GetKind(), LNITEMKIND_RAW);
        EXPECT_EQ(stored.Items[i].GetRawType(), 21);
        EXPECT_EQ(stored.Items[i].GetFlags(), 8U);
        strJoined += stored.Items[i].GetRawBytes();
    }
    EXPECT_EQ(stored.Items[8].GetRawBytes().size(), 70000U - 2 * 32768U);
    EXPECT_EQ(strJoined, strHtml);

    ASSERT_EQ(stored.Attachments.size(), 3U);
    EXPECT_EQ(stored.Attachments[0].GetAttachmentName().GetBytes(), "report.pdf");
    EXPECT_EQ(stored.Attachments[0].GetSize(), 9);
    EXPECT_EQ(stored.Attachments[0].GetContent(), strBinary);
    EXPECT_EQ(stored.Attachments[1].GetAttachmentName().GetBytes(), "report.pdf");
    EXPECT_EQ(stored.Attachments[1].GetSize(), 0);
    // A zero-byte attachment still counts as having content.
    EXPECT_TRUE(stored.Attachments[1].HasContent());
    EXPECT_EQ(stored.Attachments[2].GetAttachmentName().GetBytes(), "from-memory.bin");
    EXPECT_EQ(stored.Attachments[2].GetContent(), strBinary);
    // attachments sit between PostedDate and Type, where they were made
    EXPECT_GT(stored.Attachments[0].GetPosition(), stored.Items[4].GetPosition());
    EXPECT_LT(stored.Attachments[1].GetPosition(), stored.Attachments[2].GetPosition());
    EXPECT_LT(stored.Attachments[2].GetPosition(), stored.Items[5].GetPosition());

    CStoredDocument described;
    ASSERT_EQ(reader.ReadDocument(strUnid, false, &described), LNNOERROR);
    // Without content the size is still reported, 9 bytes here.
    EXPECT_FALSE(described.Attachments[0].HasContent());
    EXPECT_EQ(described.Attachments[0].GetSize(), 9);
}

TEST_F(NotesStoreRoundTrip, FoldersListTheirDocumentsAndTitleAndDesignAreKept)
{
    ASSERT_EQ(m_database.SetTitle("MyDatabase"), LNNOERROR);
    LNViewFolder inbox;
    LNViewFolder year;
    // Before it is created, the lookup reports LNERR_FOLDER_NOT_FOUND rather than an empty folder.
    ASSERT_EQ(m_database.GetViewFolder("Archive\\Inbox", &inbox), LNERR_FOLDER_NOT_FOUND);
    ASSERT_EQ(m_database.CreateFolder("Archive\\Inbox", &inbox), LNNOERROR);
    ASSERT_EQ(m_database.CreateFolder("Archive\\Inbox\\2015", &year), LNNOERROR);
    std::vector<std::string> vInInbox;
    // Documents 0 and 1 go into the inbox and document 2 into the 2015 folder, each added twice.
    // The counts of 2 and 1 read back show that a repeated add keeps one entry.
    for (int i = 0; i < 3; ++i) {
        LNDocument document;
        ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
        document.CreateItem("Subject", Text({"message " + std::to_string(i)}), 4, 0x20000);
        document.Save(0);
        LNViewFolder& target = i == 2 ? year : inbox;
        // the writer hands each document a copy of the folder handle
        LNViewFolder copy = target;
        copy.FolderAddDocument(document);
        copy.FolderAddDocument(document);
        if (i < 2) vInInbox.push_back(document.GetUniversalID().GetBytes());
    }
    // Only the inbox is saved and closed, yet the 2015 folder's single entry is still expected to
    // read back.
    inbox.Save(0);
    inbox.Close();
    EXPECT_FALSE(inbox.IsOpen());
    ASSERT_EQ(m_database.Close(), LNNOERROR);

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    std::string strTitle;
    std::string strReplicaId;
    ASSERT_EQ(reader.GetTitle(&strTitle, &strReplicaId), LNNOERROR);
    EXPECT_EQ(strTitle, "MyDatabase");
    EXPECT_EQ(strReplicaId.size(), 16U);
    std::vector<CStoredFolder> vFolders;
    ASSERT_EQ(reader.ListFolders(&vFolders), LNNOERROR);
    ASSERT_EQ(vFolders.size(), 2U);
    EXPECT_EQ(vFolders[0].Name.GetBytes(), "Archive\\Inbox");
    EXPECT_EQ(vFolders[0].DocumentCount, 2);
    EXPECT_EQ(vFolders[0].Columns, Text({"PostedDate", "From", "Subject"}));
    EXPECT_EQ(vFolders[1].DocumentCount, 1);
    std::vector<std::string> vUnids;
    // Looked up in lower case, so folder names must match regardless of case. The IDs must come
    // back in the order they were added.
    ASSERT_EQ(reader.ListFolderDocuments("archive\\inbox", &vUnids), LNNOERROR);
    EXPECT_EQ(vUnids, vInInbox);
    std::vector<CStoredDesign> vDesign;
    ASSERT_EQ(reader.ListDesign(&vDesign), LNNOERROR);
    ASSERT_FALSE(vDesign.empty());
    EXPECT_EQ(vDesign[0].Class, "form");
    EXPECT_EQ(vDesign[0].Name.GetBytes(), "Memo");
}

TEST_F(NotesStoreRoundTrip, SavingAgainRewritesItemsAndKeepsAttachmentsOnce)
{
    WriteFileBytes(m_dir.Join("a.bin"), "attached");
    LNDocument document;
    ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
    document.CreateItem("Subject", Text({"first"}), 4, 0x20000);
    document.CreateAttachment(m_dir.Join("a.bin"), "", 1);
    document.Save(0);
    // REPLACE overwrites the stored Subject and Extra is new, so after the second Save two items
    // are expected, not three.
    document.CreateItem("Subject", Text({"second"}), 4, LNITEMOPTION_REPLACE);
    document.CreateItem("Extra", Text({"x"}), 0, 0);
    document.Save(0);

    CNotesStoreReader reader;
    // Attach reads through the writer's open database instead of opening the path, so the reads
    // see what was just saved without a Close.
    ASSERT_EQ(reader.Attach(m_database), LNNOERROR);
    std::vector<std::string> vUnids;
    ASSERT_EQ(reader.ListDocuments(&vUnids), LNNOERROR);
    ASSERT_EQ(vUnids.size(), 1U);
    CStoredDocument stored;
    ASSERT_EQ(reader.ReadDocument(vUnids[0], true, &stored), LNNOERROR);
    ASSERT_EQ(stored.Items.size(), 2U);
    EXPECT_EQ(stored.Items[0].GetText()[0].GetBytes(), "second");
    EXPECT_EQ(stored.Items[1].GetName().GetBytes(), "Extra");
    // The attachment, made only before the first Save, must be stored once after two saves.
    ASSERT_EQ(stored.Attachments.size(), 1U);
    EXPECT_EQ(stored.Attachments[0].GetContent(), "attached");
}

// A snapshot shows the database as it was when it began, while another connection saves
// a document; without one, or after it, each call sees what is saved.
TEST_F(NotesStoreRoundTrip, ASnapshotKeepsOneStateWhileAnotherConnectionSaves)
{
    // Saves through m_database, the writer's connection, which is separate from the reader's.
    const auto saveDocument = [this] {
        LNDocument document;
        ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
        document.CreateItem("Subject", Text({"x"}), 4, 0x20000);
        ASSERT_EQ(document.Save(0), LNNOERROR);
    };
    saveDocument();
    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    const auto countDocuments = [&reader] {
        std::vector<std::string> vUnids;
        EXPECT_EQ(reader.ListDocuments(&vUnids), LNNOERROR) << reader.GetLastErrorText();
        return vUnids.size();
    };
    // The snapshot begins after one save, so it keeps showing one document through the next save.
    // After EndSnapshot the lists see 2, and then 3.
    ASSERT_EQ(reader.BeginSnapshot(), LNNOERROR) << reader.GetLastErrorText();
    saveDocument();
    EXPECT_EQ(countDocuments(), 1U);
    reader.EndSnapshot();
    EXPECT_EQ(countDocuments(), 2U);
    saveDocument();
    EXPECT_EQ(countDocuments(), 3U);
    // the database's own connection can still close, the reader's snapshot over
    EXPECT_EQ(m_database.Close(), LNNOERROR);
}

TEST_F(NotesStoreRoundTrip, CallsOnAClosedDatabaseFailOrThrow)
{
    LNDocument document;
    ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
    LNViewFolder folder;
    ASSERT_EQ(m_database.CreateFolder("Inbox", &folder), LNNOERROR);
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    // Calls that return a status report LNERR_DATABASE_NOT_OPEN. Save on objects made while the
    // database was open throws that status instead.
    EXPECT_EQ(m_database.CreateDocument(&document), LNERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(m_database.SetTitle("x"), LNERR_DATABASE_NOT_OPEN);
    try {
        document.Save(0);
        FAIL() << "Save on a closed database returned";
    } catch (unsigned long nStatus) {
        EXPECT_EQ(nStatus, LNERR_DATABASE_NOT_OPEN);
    }
    try {
        folder.Save(0);
        FAIL() << "folder Save on a closed database returned";
    } catch (unsigned long nStatus) {
        EXPECT_EQ(nStatus, LNERR_DATABASE_NOT_OPEN);
    }
}

TEST_F(NotesStoreRoundTrip, BadItemsAndAttachmentsThrow)
{
    LNDocument document;
    ASSERT_EQ(m_database.CreateDocument(&document), LNNOERROR);
    ::symlink("/etc/hostname", m_dir.Join("link").c_str());
    struct CThrowCase {
        const char* pszName;
        std::function<void()> call;
        LNSTATUS nExpected;
    };
    // Each row must throw its own status.
    const std::vector<CThrowCase> vCases = {
        {"empty_item_name", [&] { document.CreateItem("", Text({"x"}), 0, 0); }, LNERR_INVALID_ITEM_NAME},
        {"long_item_name", [&] { document.CreateItem(std::string(256, 'n'), Text({"x"}), 0, 0); },
         LNERR_INVALID_ITEM_NAME},
        {"null_datetime", [&] { document.CreateItem("When", LNDatetimes(), 0, 0); }, LNERR_INVALID_DATETIME},
        {"raw_negative_length", [&] { document.CreateItem("Body", 21, "x", -1, 8, 0); }, LNERR_INVALID_ARGUMENT},
        {"raw_null_bytes", [&] { document.CreateItem("Body", 21, nullptr, 5, 8, 0); }, LNERR_INVALID_ARGUMENT},
        {"missing_file", [&] { document.CreateAttachment(m_dir.Join("none"), "", 1); }, LNERR_FILE_NOT_FOUND},
        {"symlink", [&] { document.CreateAttachment(m_dir.Join("link"), "", 1); }, LNERR_FILE_READ_FAILED},
        {"directory", [&] { document.CreateAttachment(m_dir.Path(), "", 1); }, LNERR_NOT_REGULAR_FILE},
        {"bytes_without_name", [&] { document.CreateAttachment("", std::string_view("x")); },
         LNERR_INVALID_ATTACHMENT_NAME},
        {"save_flags", [&] { document.Save(1); }, LNERR_INVALID_ARGUMENT},
    };
    // SCOPED_TRACE adds the row's name to any failure, and ADD_FAILURE, unlike FAIL, lets the loop
    // go on to the remaining rows.
    for (const CThrowCase& row : vCases) {
        SCOPED_TRACE(row.pszName);
        try {
            row.call();
            ADD_FAILURE() << "did not throw";
        } catch (unsigned long nStatus) {
            EXPECT_EQ(nStatus, row.nExpected) << LNGetErrorMessageText(nStatus);
        }
    }
    // None of the rejected calls may leave an item or an attachment behind.
    EXPECT_TRUE(document.GetItems().empty());
    EXPECT_TRUE(document.GetAttachments().empty());
}

} // namespace
