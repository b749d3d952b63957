// A database of schema version 2 (before attachments kept their part's media type and
// Content-ID) opens and reads as before, and takes new documents in its own schema;
// version 3 keeps both values.

#include "lnapi_test_support.h"

#include <sqlite3.h>

namespace {

// What version 2 made, byte for byte: the store compares the schema's text.
constexpr const char* kVersion2AttachmentsTable = R"sql(CREATE TABLE attachments (
    attachment_id INTEGER PRIMARY KEY,
    note_id INTEGER NOT NULL REFERENCES notes (note_id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    size INTEGER NOT NULL,
    created TEXT NOT NULL,
    modified TEXT NOT NULL,
    content BLOB NOT NULL,
    UNIQUE (note_id, position)
))sql";

void RunSql(const std::string& strPath, const std::string& strSql)
{
    // Several statements run through one sqlite3_exec call, separated by semicolons.
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    char* pszError = nullptr;
    const int nResult = sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, &pszError);
    // The error text is copied before sqlite3_free releases it.
    const std::string strError = pszError != nullptr ? pszError : "";
    sqlite3_free(pszError);
    sqlite3_close(pDb);
    // The ASSERT comes after close, so a failure here returns without leaving the handle open.
    ASSERT_EQ(nResult, SQLITE_OK) << strError;
}

// Rewrites the attachments table of a closed database as version 2 had it.
void MakeVersion2(const std::string& strPath)
{
    // Steps, in order. The columns are copied out in version 2's order. The table is dropped and
    // recreated from the exact version 2 text. "SELECT *" then refills it in the same column
    // order. user_version is set to 2. The checkpoint runs after COMMIT, so the rewritten table is
    // in the database file itself and the log is emptied.
    RunSql(strPath, std::string("BEGIN;"
                                "CREATE TABLE old_attachments AS SELECT attachment_id, note_id, position, name,"
                                " size, created, modified, content FROM attachments;"
                                "DROP TABLE attachments;") +
                        kVersion2AttachmentsTable +
                        ";INSERT INTO attachments SELECT * FROM old_attachments;"
                        "DROP TABLE old_attachments;"
                        "PRAGMA user_version = 2;"
                        "COMMIT;"
                        "PRAGMA wal_checkpoint(TRUNCATE);");
}

class NotesStoreSchemaVersions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session must be initialized before the copy below.
        ASSERT_EQ(m_session.Initialize(800, 0, nullptr, 1, nullptr), LNNOERROR);
        LNCreateDatabaseOptions options;
        // Only the sample template's design is copied, so the new database starts with no
        // documents.
        options.SetCopyDesignOnly(1);
        ASSERT_EQ(m_session.CreateDatabaseCopyOrReplica(SampleTemplatePath(), "", m_strPath, "", options,
                                                        &m_database, 0),
                  LNNOERROR)
            << m_database.GetLastErrorText();
    }

    // A new document with one inline picture; its universal ID.
    std::string SaveDocument(LNDatabase& database, const std::string& strSubject)
    {
        LNDocument document;
        EXPECT_EQ(database.CreateDocument(&document), LNNOERROR);
        LNText subject;
        subject << LNString(strSubject);
        document.CreateItem("Subject", subject, 4, 0x20000);
        // Both a media type and a Content-ID are given, so the tests can tell whether the schema
        // kept them.
        document.CreateAttachment("logo.png", std::string_view("\x89PNG\r\n", 6), "image/png", "logo@x");
        EXPECT_EQ(document.Save(0), LNNOERROR);
        return document.GetUniversalID().GetBytes();
    }

    CScratchDir m_dir;
    std::string m_strPath = m_dir.Join("output.nsf");
    LNNotesSession m_session;
    LNDatabase m_database;
};

TEST_F(NotesStoreSchemaVersions, AttachmentsKeepMediaTypeAndContentId)
{
    // The database is closed so the reader opens the file from disk.
    const std::string strUnid = SaveDocument(m_database, "one");
    ASSERT_EQ(m_database.Close(), LNNOERROR);

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    CStoredDocument stored;
    ASSERT_EQ(reader.ReadDocument(strUnid, false, &stored), LNNOERROR) << reader.GetLastErrorText();
    ASSERT_EQ(stored.Attachments.size(), 1U);
    EXPECT_EQ(stored.Attachments[0].GetMediaType(), "image/png");
    EXPECT_EQ(stored.Attachments[0].GetContentId(), "logo@x");
}

TEST_F(NotesStoreSchemaVersions, Version2DatabaseOpensReadsAndTakesDocuments)
{
    // This document is saved under the current schema before its table is rewritten to version 2.
    const std::string strOld = SaveDocument(m_database, "old");
    ASSERT_EQ(m_database.Close(), LNNOERROR);
    MakeVersion2(m_strPath);

    LNDatabase database;
    ASSERT_EQ(m_session.GetDatabase(m_strPath, &database), LNNOERROR);
    ASSERT_EQ(database.Open(), LNNOERROR) << database.GetLastErrorText();
    // A version 2 database opens writable, not read-only.
    EXPECT_FALSE(database.IsReadOnly());
    const std::string strNew = SaveDocument(database, "new");
    ASSERT_EQ(database.Close(), LNNOERROR);

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(m_strPath), LNNOERROR) << reader.GetLastErrorText();
    for (const std::string& strUnid : {strOld, strNew}) {
        CStoredDocument stored;
        ASSERT_EQ(reader.ReadDocument(strUnid, true, &stored), LNNOERROR) << reader.GetLastErrorText();
        ASSERT_EQ(stored.Attachments.size(), 1U);
        EXPECT_EQ(stored.Attachments[0].GetAttachmentName().GetBytes(), "logo.png");
        EXPECT_EQ(stored.Attachments[0].GetContent(), std::string("\x89PNG\r\n", 6));
        // version 2 has no place for them
        EXPECT_EQ(stored.Attachments[0].GetMediaType(), "");
        EXPECT_EQ(stored.Attachments[0].GetContentId(), "");
    }
    std::string strCheck;
    // The integrity check passes on the rewritten table after the new save.
    EXPECT_EQ(reader.CheckIntegrity(&strCheck), LNNOERROR) << strCheck;
}

} // namespace
