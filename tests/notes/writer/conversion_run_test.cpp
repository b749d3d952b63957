/*
 * Tests full conversion runs. Each test fills a folder tree from a source folder of .eml files,
 * sets its check boxes and runs ConversionWorker against a CRecordingHost. It then compares the
 * host's log lines, closing kinds, running-flag changes and progress with expected values, and
 * reads the written database back. The ConversionRun fixture owns the scratch folder and host and
 * sets the host's running flag before each run. ConvertFoldersInto drives only
 * CConversionRun::ConvertCheckedFolders against a database it creates itself. Failures are
 * provoked from outside: SQLite fault hooks, a held write lock, allocation and address-space
 * limits, and an unusable TMPDIR.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foldertree/folder_tree.h"
#include "lnapi_test_support.h"
#include "mail/eml_file.h"
#include "notes/conversion_run.h"
#include "notes/mail_converter.h"
#include "platform/utf_convert.h"
#include "allocation_limit.h"
#include "sqlite_faults.h"
#include "writer_test_support.h"

namespace fs = std::filesystem;

namespace {


// The log of a run over tests/data/tree-conversion, every item checked, between the
// first line and the two closing lines.
const std::vector<std::string> kTreeLog = {
    "Processing folder: tree-conversion",
    "Top level note[Root Sender <root@example.org>]  is saving....",
    "Processing folder: tree-conversion\\Inbox",
    "Upper case file name with bare line feeds[Old Mailer <old@example.org>]  is saving....",
    "Weekly report for week 12[J\xC3\xB6rg M\xC3\xBCller <joerg@example.de>]  is saving....",
    "Files for the meeting[Dana Whitfield <dana@example.org>]  is saving....",
    "Damaged message[Broken Mailer <broken@example.org>]  is saving....",
    "Processing folder: tree-conversion\\Inbox\\2015",
    "News \xE2\x80\x93 March[Newsletter <news@example.org>]  is saving....",
    "Processing folder: tree-conversion\\Empty",
    "Processing folder: tree-conversion\\Empty\\Deep",
    "Fwd: The original[Forwarder <fwd@example.org>]  is saving....",
};

// kTreeLog with the line that names the tree's notes.txt, left out by its name, as a
// run over the tree at strRoot logs it.
std::vector<std::string> TreeLog(const std::string& strRoot)
{
    // Copies kTreeLog and puts the skip line at index 1, right after the root's "Processing
    // folder" line, so the result has 13 lines: root folder, skip line for strRoot, then "Top
    // level note..." and the rest.
    std::vector<std::string> vecLog = kTreeLog;
    vecLog.insert(vecLog.begin() + 1, "Skipped 1 file not named .eml in: " + strRoot);
    return vecLog;
}

// first is taken by value, so the caller's vector stays unchanged; the result is first's lines
// followed by second's.
std::vector<std::string> Concat(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// gtest builds a new fixture for each test, so every test starts with an empty scratch folder, a
// host with no recorded lines and m_bStartRunning true.
class ConversionRun : public ::testing::Test {
protected:
    // Fills a tree from strSource, lets check() set the check boxes (default: all), and
    // runs a conversion with the running flag set, as the Save command and the command
    // line start it.
    CConversionResult Run(const std::string& strSource, const CConversionSettings& settings,
                          const std::function<void(CFolderTree&, CFolderTreeItem*)>& check = {})
    {
        CFolderTree tree;
        CFolderTreeItem* pRoot = tree.FillFolderTree(strSource);
        // A given check callback alone decides the check boxes; the root is checked only when no
        // callback is passed.
        if (check)
            check(tree, pRoot);
        else
            tree.SetItemCheck(pRoot, true);
        // The session is prepared here because ConversionWorker receives a converter that is ready
        // to use.
        CMailConverter converter;
        converter.PrepareSession();
        // The worker receives the flag already set, as the Save command leaves it;
        // NewDatabaseLogsEveryStepInOrder expects the run to record only one change, back to
        // false.
        m_host.m_bRunning = m_bStartRunning;
        return ConversionWorker(m_host, converter, tree, settings);
    }

    // Converts the checked folders of a tree of strSource (all checked) into a new
    // database at strDatabase through the run's folder loop alone: no run folder, no
    // closing lines. prepare, when given, may restrict the database before the loop.
    void ConvertFoldersInto(const std::string& strSource, const std::string& strDatabase,
                            const std::function<void(CMailConverter&)>& prepare = {})
    {
        CFolderTree tree;
        CFolderTreeItem* pRoot = tree.FillFolderTree(strSource);
        tree.SetItemCheck(pRoot, true);
        CMailConverter converter;
        converter.PrepareSession();
        std::string strError;
        // ASSERT_EQ returns from this void helper on failure, so the folder loop never runs
        // without a created database; callers see the failure as a fatal one.
        ASSERT_EQ(CreateNewDatabase(converter.NotesSession, GetTemplatePath(), strDatabase, converter.TargetDatabase,
                                    strError),
                  LNNOERROR);
        // prepare runs after the database exists and before any message is written, so limits set
        // here apply to every document.
        if (prepare)
            prepare(converter);
        CConversionSettings settings;
        CConversionRun run(m_host, converter, tree, settings);
        // The running flag is set through the host before the loop, as a run in progress has it.
        m_host.SetRunning(true);
        // A default-constructed folder is passed as the place to convert into, so documents go
        // into folders named after the tree alone.
        LNViewFolder folder;
        run.ConvertCheckedFolders(pRoot, folder);
        (void)converter.TargetDatabase.Close();
    }

    // An empty database at strPath, closed, for runs into an existing database.
    static void CreateDatabase(const std::string& strPath)
    {
        // Uses a converter of its own so the database is created and closed before the run under
        // test opens it; tests wrap the call in ASSERT_NO_FATAL_FAILURE because the ASSERT inside
        // only leaves this helper.
        CMailConverter converter;
        converter.PrepareSession();
        std::string strError;
        ASSERT_EQ(CreateNewDatabase(converter.NotesSession, GetTemplatePath(), strPath, converter.TargetDatabase,
                                    strError),
                  LNNOERROR)
            << strError;
        (void)converter.TargetDatabase.Close();
    }

    // Returns settings for a new-database run into the scratch folder; the trailing slash marks
    // the destination as a folder, and the run makes its own run folder inside it.
    CConversionSettings NewDatabaseSettings() const
    {
        CConversionSettings settings;
        settings.DestinationPath = m_dir.Path() + "/";
        return settings;
    }

    // Scratch folder for the test; runs write their database under it.
    CScratchDir m_dir;
    // Records every log line, closing, running-flag change and progress value the run reports.
    CRecordingHost m_host;
    bool m_bStartRunning = true;  // false: a Stop came before the run started
};

TEST_F(ConversionRun, NewDatabaseLogsEveryStepInOrder)
{
    // A new database is created and every folder is checked, so the whole tree is converted.
    CConversionSettings settings = NewDatabaseSettings();
    const CConversionResult result = Run(ConversionTreePath(), settings);
    ASSERT_TRUE(result.DatabaseOpened) << result.FailureReason;

    const std::string strDatabase = FindNewDatabase(m_dir.Path());
    ASSERT_FALSE(strDatabase.empty());
    // The run folder is the database path minus its "output.nsf" file name; for example
    // "/s/R/output.nsf" gives "/s/R/", keeping the trailing slash.
    const std::string strRunFolder = strDatabase.substr(0, strDatabase.size() - std::string("output.nsf").size());
    EXPECT_EQ(result.RunFolder, strRunFolder) << "the completion line names the run folder";
    EXPECT_EQ(settings.DestinationPath, m_dir.Path() + "/") << "the run leaves its settings as they were";
    EXPECT_EQ(result.DatabasePath, strDatabase);
    // Expects 16 lines in order: the creation line, the 13 tree lines, the count line and the
    // completion line.
    EXPECT_EQ(m_host.m_vecLines,
              Concat(Concat({"Creating NSF Database."}, TreeLog(ConversionTreePath())),
                     {"Converted 7 messages, 0 failed, 0 could not be read, 1 file skipped by name.",
                      "Saving process completed, destination folder path is: " + strRunFolder}));
    EXPECT_EQ(m_host.m_vecClosings, std::vector<EConversionClosing>{EConversionClosing::SavingCompleted});
    EXPECT_EQ(m_host.m_vecRunningChanges, (std::vector<bool>{false})) << "the caller set the flag, the run clears it";
    // The progress display is shown once when the run starts and hidden once at the end.
    EXPECT_EQ(m_host.m_vecProgressShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(result.Counts.nConverted, 7);
    EXPECT_FALSE(result.Stopped);

    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(strDatabase, content));
    EXPECT_EQ(content.strTitle, "MyDatabase");
    // Seven documents: one at the top, four in Inbox, one in Inbox\2015 and one in Empty\Deep.
    EXPECT_EQ(content.vecAllUnids.size(), 7u);
    EXPECT_EQ(content.mapFolders["tree-conversion"].size(), 1u);
    EXPECT_EQ(content.mapFolders["tree-conversion\\Inbox"].size(), 4u);
    EXPECT_EQ(content.mapFolders["tree-conversion\\Inbox\\2015"].size(), 1u);
    EXPECT_EQ(content.mapFolders["tree-conversion\\Empty"].size(), 0u) << "visited, so it exists, empty";
    EXPECT_EQ(content.mapFolders["tree-conversion\\Empty\\Deep"].size(), 1u);
    // Five folders, including Empty, which holds no document but is still made because the run
    // visits it.
    EXPECT_EQ(content.vecFolderNames.size(), 5u);
}

TEST_F(ConversionRun, TopItemIsConvertedFirstWhateverItsCheck)
{
    CConversionSettings settings = NewDatabaseSettings();
    // Only Empty\Deep is checked; the root stays unchecked, yet its message is still converted
    // first.
    const CConversionResult result = Run(ConversionTreePath(), settings, [](CFolderTree& tree, CFolderTreeItem* pRoot) {
        // Walks every item in tree order and checks only the one whose path is Empty/Deep.
        for (CFolderTreeItem* pItem = pRoot; pItem; pItem = tree.GetNextItem(pItem)) {
            if (tree.GetItemFolderPath(pItem) == ConversionTreePath() + "/Empty/Deep")
                tree.SetItemCheck(pItem, true);
        }
    });
    // Empty counts as checked: every folder below it is
    EXPECT_EQ(m_host.m_vecLines,
              Concat({"Creating NSF Database.", kTreeLog[0], TreeLog(ConversionTreePath())[1], kTreeLog[1], kTreeLog[9], kTreeLog[10], kTreeLog[11],
                      "Converted 2 messages, 0 failed, 0 could not be read, 1 file skipped by name."},
                     {"Saving process completed, destination folder path is: " + result.RunFolder}));
}

TEST_F(ConversionRun, SecondRunIntoTheExistingDatabaseDoublesItsDocumentsAndKeepsItsTitle)
{
    CConversionSettings first = NewDatabaseSettings();
    ASSERT_TRUE(Run(ConversionTreePath(), first).DatabaseOpened);
    const std::string strDatabase = FindNewDatabase(m_dir.Path());
    {
        // A separate session renames the database between the runs, so the test can see whether
        // the second run keeps the title.
        LNNotesSession session;
        ASSERT_EQ(session.Initialize(), LNNOERROR);
        LNDatabase database;
        ASSERT_EQ(session.GetDatabase(strDatabase, &database), LNNOERROR);
        ASSERT_EQ(database.Open(), LNNOERROR);
        ASSERT_EQ(database.SetTitle("Team archive"), LNNOERROR);
        (void)database.Close();
    }

    // A fresh host, so the lines compared below are the second run's alone.
    m_host = CRecordingHost();
    CConversionSettings second;
    second.UseExistingDatabase = true;
    second.DestinationPath = strDatabase;
    const CConversionResult result = Run(ConversionTreePath(), second);
    ASSERT_TRUE(result.DatabaseOpened);
    EXPECT_EQ(result.DatabasePath, strDatabase);
    // A run into an existing database makes no run folder, so RunFolder is empty and the
    // completion line names the database file.
    EXPECT_TRUE(result.RunFolder.empty());
    EXPECT_EQ(m_host.m_vecLines,
              Concat(Concat({"Opening existing NSF Database."}, TreeLog(ConversionTreePath())),
                     {"Converted 7 messages, 0 failed, 0 could not be read, 1 file skipped by name.",
                      "Saving process completed, destination folder path is: " + strDatabase}));

    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(strDatabase, content));
    EXPECT_EQ(content.strTitle, "Team archive");
    // Both runs write all seven messages: 7 + 7 = 14 documents, and Inbox holds 4 + 4 = 8.
    EXPECT_EQ(content.vecAllUnids.size(), 14u);
    EXPECT_EQ(content.vecFolderNames.size(), 5u) << "the folders are shared";
    EXPECT_EQ(content.mapFolders["tree-conversion\\Inbox"].size(), 8u);
}

// Folders whose names differ only in letter case become three Notes folders, each named
// in the log, and a second run into the database finds the same three.
TEST_F(ConversionRun, FoldersDifferingOnlyInCaseKeepTheirOwnNotesFolders)
{
    const std::string strSource = m_dir.Join("src");
    // Three folders whose names differ only in case, each with one message whose Subject is the
    // folder's own name.
    for (const char* pszFolder : {"PROJECTS", "Projects", "projects"}) {
        fs::create_directories(strSource + "/" + pszFolder);
        WriteFileBytes(strSource + "/" + pszFolder + "/m.eml", std::string("Subject: ") + pszFolder + "\r\n\r\nx\r\n");
    }
    // The first folder visited keeps its name, and each later one gets a " (2)" or " (3)" suffix,
    // logged before its message.
    const std::vector<std::string> vLog = {
        "Processing folder: src",
        "Processing folder: src\\projects",
        "projects[]  is saving....",
        "Processing folder: src\\Projects",
        "Notes folder names ignore letter case, so this folder is saved as: src\\Projects (2)",
        "Projects[]  is saving....",
        "Processing folder: src\\PROJECTS",
        "Notes folder names ignore letter case, so this folder is saved as: src\\PROJECTS (3)",
        "PROJECTS[]  is saving....",
    };
    CConversionSettings settings;
    settings.UseExistingDatabase = true;
    settings.DestinationPath = m_dir.Join("cases.nsf");
    // The database already exists, so both runs go through the existing-database path.
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(settings.DestinationPath));
    // Running twice shows that the second run finds the suffixed folders again instead of making
    // new ones.
    for (int nRun = 0; nRun < 2; ++nRun) {
        m_host = CRecordingHost();
        ASSERT_TRUE(Run(strSource, settings).DatabaseOpened);
        ASSERT_GE(m_host.m_vecLines.size(), vLog.size() + 1);
        EXPECT_EQ(std::vector<std::string>(m_host.m_vecLines.begin() + 1, m_host.m_vecLines.begin() + 1 + vLog.size()),
                  vLog) << "run " << nRun + 1;
    }
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(settings.DestinationPath, content));
    // Each folder holds two documents, one per run, so the second run wrote into the same three
    // folders.
    for (const char* pszFolder : {"src\\projects", "src\\Projects (2)", "src\\PROJECTS (3)"})
        EXPECT_EQ(content.mapFolders[pszFolder].size(), 2u) << pszFolder;
}

// Another writer holds the database past every wait while a run makes its folders: each
// message of a folder that could not be made fails, and none lands in another folder.
TEST_F(ConversionRun, BusyDatabaseFailsTheMessagesOfAFolderItCannotMake)
{
    CSqliteFaults faults;  // the busy waits take no time
    CConversionSettings settings;
    settings.UseExistingDatabase = true;
    settings.DestinationPath = m_dir.Join("busy.nsf");
    ASSERT_NO_FATAL_FAILURE(CreateDatabase(settings.DestinationPath));
    CConversionResult result;
    {
        // The lock is held only while Run executes and is released at the closing brace, before
        // the database is read back.
        CWriteLockHolder lock(settings.DestinationPath);
        ASSERT_TRUE(lock.IsHeld());
        result = Run(ConversionTreePath(), settings);
    }
    ASSERT_TRUE(result.DatabaseOpened) << result.FailureReason;
    EXPECT_EQ(result.Counts.nConverted, 0);
    EXPECT_EQ(result.Counts.nFailed, 7);
    // Only message lines contain '[', so each one must end with the busy reason; folder and count
    // lines are not checked.
    for (const std::string& strLine : m_host.m_vecLines) {
        if (strLine.find('[') != std::string::npos) {
            EXPECT_TRUE(strLine.ends_with("] could not be saved: the database is busy")) << strLine;
        }
    }
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(settings.DestinationPath, content));
    // No document and no folder was written; the failed folders did not send messages anywhere
    // else.
    EXPECT_TRUE(content.vecAllUnids.empty());
    EXPECT_TRUE(content.vecFolderNames.empty());
}

TEST_F(ConversionRun, ExistingFileThatIsNoDatabaseIsNotCreatedAndStaysUnchanged)
{
    const std::string strPath = m_dir.Join("notes.nsf");
    WriteFileBytes(strPath, "not a database");
    CConversionSettings settings;
    settings.UseExistingDatabase = true;
    settings.DestinationPath = strPath;
    const CConversionResult result = Run(ConversionTreePath(), settings);
    EXPECT_FALSE(result.DatabaseOpened);
    EXPECT_FALSE(result.FailureReason.empty());
    // Only two lines: the run stops after the open fails and converts no folder.
    EXPECT_EQ(m_host.m_vecLines, (std::vector<std::string>{"Opening existing NSF Database.", "Database not created."}));
    EXPECT_EQ(m_host.m_vecClosings, std::vector<EConversionClosing>{EConversionClosing::DatabaseNotCreated});
    EXPECT_EQ(m_host.m_vecRunningChanges, (std::vector<bool>{false}));
    // The file keeps its bytes, and the scratch folder gains no other entry.
    EXPECT_EQ(ReadFileBytes(strPath), "not a database");
    EXPECT_EQ(m_dir.List(), std::vector<std::string>{"notes.nsf"});
}

TEST_F(ConversionRun, MissingDestinationIsNotCreated)
{
    CConversionSettings settings;
    // The destination names a folder that does not exist, with a trailing slash as for a new
    // database.
    settings.DestinationPath = m_dir.Join("missing") + "/";
    const CConversionResult result = Run(ConversionTreePath(), settings);
    EXPECT_FALSE(result.DatabaseOpened);
    EXPECT_NE(result.FailureReason.find("missing"), std::string::npos) << result.FailureReason;
    EXPECT_EQ(m_host.m_vecLines, (std::vector<std::string>{"Creating NSF Database.", "Database not created."}));
    // The scratch folder stays empty, so the run did not create the missing destination folder.
    EXPECT_TRUE(m_dir.List().empty());
}

TEST_F(ConversionRun, StopEndsTheRunAfterTheCurrentMessage)
{
    // The recording host stops the run after two messages.
    m_host.m_nStopAfterMessages = 2;
    CConversionSettings settings = NewDatabaseSettings();
    const CConversionResult result = Run(ConversionTreePath(), settings);
    EXPECT_TRUE(result.Stopped);
    const std::vector<std::string> vecTreeLog = TreeLog(ConversionTreePath());
    EXPECT_EQ(m_host.m_vecLines,
              Concat(Concat({"Creating NSF Database."}, {vecTreeLog.begin(), vecTreeLog.begin() + 5}),
                     {"Converted 2 messages, 0 failed, 0 could not be read, 1 file skipped by name.",
                      "Saving process stopped before its end, destination folder path is: " + result.RunFolder}));
    // A stopped run still closes with SavingCompleted; only its last log line says it stopped
    // early.
    EXPECT_EQ(m_host.m_vecClosings, std::vector<EConversionClosing>{EConversionClosing::SavingCompleted});
    // progress tells the messages done of all those the checked folders hold
    EXPECT_EQ(m_host.m_lastProgress.MessagesDone, 2);
    EXPECT_EQ(m_host.m_lastProgress.MessagesTotal, 7);
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(FindNewDatabase(m_dir.Path()), content));
    // Exactly the two converted messages are in the database.
    EXPECT_EQ(content.vecAllUnids.size(), 2u);
}

// A Stop pressed after the Save command set the flag but before the run began is
// kept: the run never sets the flag again, writes nothing and ends as a stopped run.
// Stopped before the database was opened: no database is made for a run that
// writes nothing, not even an empty one.
TEST_F(ConversionRun, StopBeforeTheRunBeganMakesNoDatabase)
{
    // Simulates a Stop that cleared the flag before ConversionWorker started.
    m_bStartRunning = false;
    CConversionSettings settings = NewDatabaseSettings();
    const CConversionResult result = Run(ConversionTreePath(), settings);
    EXPECT_FALSE(result.DatabaseOpened);
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.FailureReason.empty());
    EXPECT_EQ(m_host.m_vecRunningChanges, (std::vector<bool>{false}));
    EXPECT_TRUE(m_host.m_vecLines.empty());
    // rfind with position 0 matches only at the start of the name, so this fails for any entry
    // whose name begins with the prefix.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("EML2NSFConversion_", 0), 0u) << entry.path();
}

// The body format is the settings' choice alone: an HTML-only message keeps its HTML as
// raw Body items, or becomes text.
TEST_F(ConversionRun, BodyFormatFollowsTheSettings)
{
    // Each format runs into its own scratch folder, so the two databases stay apart.
    for (const bool bHtml : {false, true}) {
        CScratchDir out;
        CConversionSettings settings;
        settings.DestinationPath = out.Path() + "/";
        settings.SaveAsHtml = bHtml;
        const CConversionResult result = Run(ConversionTreePath(), settings);
        ASSERT_TRUE(result.DatabaseOpened) << result.FailureReason;
        CDatabaseContent content;
        ASSERT_TRUE(ReadDatabaseContent(result.DatabasePath, content));
        // Inbox\2015 holds one document, the message whose Body item is checked.
        ASSERT_EQ(content.mapFolders["tree-conversion\\Inbox\\2015"].size(), 1u);
        const LNItem* pBody = FindItem(content.mapFolders["tree-conversion\\Inbox\\2015"][0], "Body");
        ASSERT_NE(pBody, nullptr) << "html " << bHtml;
        // With SaveAsHtml the Body is stored as a raw item; without it, as a text item.
        EXPECT_EQ(pBody->GetKind(), bHtml ? LNITEMKIND_RAW : LNITEMKIND_TEXT) << "html " << bHtml;
    }
}

TEST_F(ConversionRun, FileThatCannotBeReadIsLoggedAndCounted)
{
    const std::string strSource = m_dir.Join("tree-conversion");
    // Works on a copy so the extra file does not touch the shared test data.
    CopyFolderTree(ConversionTreePath(), strSource);
    // larger than any message we read; sparse, so it costs no disk
    const std::string strHuge = strSource + "/Inbox/huge.eml";
    // O_EXCL makes the open fail if the file already exists, instead of reusing it.
    const int nFd = ::open(strHuge.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    ASSERT_GE(nFd, 0);
    // Exactly one byte over kMaxEmlFileSize, the smallest size that is refused.
    ASSERT_EQ(::ftruncate(nFd, kMaxEmlFileSize + 1), 0);
    ::close(nFd);
    CScratchDir out;
    CConversionSettings settings;
    settings.DestinationPath = out.Path() + "/";
    const CConversionResult result = Run(strSource, settings);

    std::vector<std::string> expected = TreeLog(strSource);
    // Index 8 is the "Processing folder: ...\Inbox\2015" line, so the read failure is logged after
    // Inbox's four messages and before that subfolder starts.
    expected.insert(expected.begin() + 8, "Could not read file: " + strHuge + " (too large to read)");
    // Drops the first line (database creation) and the last (completion), which this test does not
    // check.
    EXPECT_EQ(std::vector<std::string>(m_host.m_vecLines.begin() + 1, m_host.m_vecLines.end() - 1),
              Concat(expected, {"Converted 7 messages, 0 failed, 1 could not be read, 1 file skipped by name."}));
    EXPECT_EQ(result.Counts.nUnreadable, 1);
}

TEST_F(ConversionRun, AttachmentsNeedNoTempFolder)
{
    // nothing can be made under a TMPDIR that is a plain file, not even by root
    const std::string strNotAFolder = m_dir.Join("not-a-folder");
    WriteFileBytes(strNotAFolder, "x");
    // TMPDIR points at a plain file only for this scope.
    const CScopedEnv tmpdir("TMPDIR", strNotAFolder.c_str());
    CConversionSettings settings = NewDatabaseSettings();
    const CConversionResult result = Run(ConversionTreePath(), settings);
    ASSERT_TRUE(result.DatabaseOpened);
    // The second-to-last line is the count line; all seven messages, attachments included, were
    // saved.
    EXPECT_EQ(m_host.m_vecLines[m_host.m_vecLines.size() - 2], "Converted 7 messages, 0 failed, 0 could not be read, 1 file skipped by name.");
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(FindNewDatabase(m_dir.Path()), content));
    EXPECT_EQ(content.vecAllUnids.size(), 7u);
}

TEST_F(ConversionRun, FullDiskFailsOneDocumentAndTheNextOnesAreSaved)
{
    const std::string strSource = m_dir.Join("src");
    fs::create_directories(strSource);
    WriteFileBytes(strSource + "/1.eml", "Subject: one\r\n\r\nsmall\r\n");
    // A 400,000-byte attachment, far more than the size limit leaves room for.
    WriteFileBytes(strSource + "/2.eml", "Subject: two\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n\r\n"
                                             + std::string(400000, 'x'));
    WriteFileBytes(strSource + "/3.eml", "Subject: three\r\n\r\nsmall\r\n");
    // A zero-byte file, still converted to a document.
    WriteFileBytes(strSource + "/4.eml", "");

    const std::string strDatabase = m_dir.Join("full.nsf");
    ConvertFoldersInto(strSource, strDatabase, [](CMailConverter& converter) {
        ASSERT_EQ(converter.TargetDatabase.SetSizeLimit(1), LNNOERROR);  // what is free in the file, no more
    });

    // Only the large message fails, with the disk-full error text, and the run goes on. The empty
    // file logs an empty subject and sender as "[]".
    EXPECT_EQ(m_host.m_vecLines,
              (std::vector<std::string>{"Processing folder: src", "one[]  is saving....",
                                        "two[] could not be saved: " + LNGetErrorMessageText(LNERR_DISK_FULL),
                                        "three[]  is saving....", "[]  is saving...."}));
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(strDatabase, content));
    // Three documents: one, three and the empty file; the empty file's is the third.
    ASSERT_EQ(content.mapFolders["src"].size(), 3u);
    EXPECT_EQ(DocumentLayout(content.mapFolders["src"][2]), (std::vector<std::string>{"Form", "Type", "$OrvaneDigest"}))
        << "a zero-byte file gives a document of Form and Type";
}

// A host whose disk fills for database files once the first document is saved: the
// next saves still go into the write-ahead log, the checkpoint at the close cannot.
class CFillingDiskHost : public CRecordingHost {
public:
    // Keeps a reference, so disk must outlive the host.
    explicit CFillingDiskHost(CSqliteFaults& disk) : m_disk(disk) {}
    void AppendLogEntry(const CConversionLogEntry& entry) override
    {
        // The line is recorded first, so the save that triggers the failure still appears in the
        // log.
        CRecordingHost::AppendLogEntry(entry);
        // Database writes are made to fail after each MessageSaved entry, through the fault hook.
        if (entry.Kind == EConversionLogKind::MessageSaved)
            m_disk.FailDatabaseWrites(-1);
    }

private:
    CSqliteFaults& m_disk;
};

TEST_F(ConversionRun, DatabaseThatCannotBeCompletedAtTheCloseIsReportedIncomplete)
{
    CSqliteFaults disk;
    CFillingDiskHost host(disk);
    CFolderTree tree;
    // Fills the tree and checks its root in one step.
    tree.SetItemCheck(tree.FillFolderTree(ConversionTreePath()), true);
    CMailConverter converter;
    converter.PrepareSession();
    host.m_bRunning = true;
    // The worker is called directly with this host instead of through Run, so the saved-message
    // hook is in play.
    const CConversionResult result = ConversionWorker(host, converter, tree, NewDatabaseSettings());
    // Turns write failures off again before the database is read back.
    disk.FailDatabaseWrites(0);

    ASSERT_TRUE(result.DatabaseOpened) << result.FailureReason;
    EXPECT_TRUE(result.DatabaseIncomplete);
    EXPECT_EQ(result.Counts.nConverted, 7);
    ASSERT_FALSE(host.m_vecLines.empty());
    // The last line names the -wal file that must stay beside the database.
    EXPECT_EQ(host.m_vecLines.back(), "The database is incomplete: " + result.DatabasePath
                                          + "-wal holds its last documents and must stay beside " + result.DatabasePath
                                          + ".");
    EXPECT_EQ(host.m_vecClosings, std::vector<EConversionClosing>{EConversionClosing::SavingIncomplete});
    // the file and its log beside it hold every document
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(result.DatabasePath, content));
    EXPECT_EQ(content.vecAllUnids.size(), 7u);
}

TEST_F(ConversionRun, MessageWhosePartsCannotBeHeldFailsAndIsNotWritten)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under ASan the address-space limit below leaves too little room to run at all.
    GTEST_SKIP() << "the address sanitizer maps more address space than any limit here leaves";
#endif
    // the file can be read whole, but its decoded part needs as much again, which the
    // limit below does not leave
    constexpr int64_t kBodyBytes = 64 << 20;
    const std::string strSource = m_dir.Join("src");
    fs::create_directories(strSource);
    WriteFileBytes(strSource + "/1.eml",
                   "Subject: too big\r\nFrom: a@example.org\r\n\r\n" + std::string(size_t(kBodyBytes), 'x'));
    WriteFileBytes(strSource + "/2.eml", "Subject: small\r\n\r\nbody\r\n");

    const std::string strDatabase = m_dir.Join("limited.nsf");
    {
        // The limit is 96 MiB above the current mapping: enough to read the 64 MiB file whole, but
        // not for a second 64 MiB decoded copy.
        const CAddressSpaceLimit limit(GetMappedBytes() + kBodyBytes + kBodyBytes / 2);
        ASSERT_TRUE(limit.IsSet());
        // The conversion runs inside the scope; the limit ends before the database is read back.
        ConvertFoldersInto(strSource, strDatabase);
    }

    // No count or completion lines, since ConvertFoldersInto runs only the folder loop.
    EXPECT_EQ(m_host.m_vecLines,
              (std::vector<std::string>{
                  "Processing folder: src",
                  "too big[a@example.org] could not be saved: the message's parts could not be held in memory",
                  "small[]  is saving...."}));
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(strDatabase, content));
    ASSERT_EQ(content.mapFolders["src"].size(), 1u) << "no empty document for the message that failed";
    // The document left is the small message, not a partial one from the large message.
    EXPECT_EQ(ItemText(content.mapFolders["src"][0], "Subject"), "small");
}

TEST_F(ConversionRun, FolderGoneBeforeItsTurnIsLoggedCountedAndFailsTheRun)
{
    const std::string strSource = m_dir.Join("tree-conversion");
    CopyFolderTree(ConversionTreePath(), strSource);
    CScratchDir out;
    CConversionSettings settings;
    settings.DestinationPath = out.Path() + "/";
    // The rename happens after the tree is filled, so the tree still holds an item for a folder
    // that is gone.
    const CConversionResult result = Run(strSource, settings, [&](CFolderTree& tree, CFolderTreeItem* pRoot) {
        tree.SetItemCheck(pRoot, true);
        fs::rename(strSource + "/Inbox/2015", strSource + "/Inbox/2015-moved");
    });

    std::vector<std::string> expected = TreeLog(strSource);
    // Index 9 was the News message of Inbox\2015. Its folder line at index 8 stays, and the read
    // failure takes the message's place.
    expected.erase(expected.begin() + 9);
    expected.insert(expected.begin() + 9, "Could not read folder: " + strSource + "/Inbox/2015");
    EXPECT_EQ(std::vector<std::string>(m_host.m_vecLines.begin() + 1, m_host.m_vecLines.end() - 1),
              Concat(expected, {"Converted 6 messages, 0 failed, 1 could not be read, 1 file skipped by name."}));
    EXPECT_EQ(result.Counts.nUnreadable, 1);
    // One unreadable folder is enough for the run not to count as fully converted.
    EXPECT_FALSE(result.Counts.AllConverted());
}

// One row of the out-of-memory test: which part of the second message is too large for the
// allocation limit.
struct OutOfMemoryCase {
    // Used as the row's test name and when printing the row.
    const char* name;
    std::string strHeader;      // of the message that runs out of memory
    std::string strBody;
    std::string strLineStart;   // of its log line
    bool bPathInLine;           // the line names the file (no subject could be read)
};

// Prints only the name, so a failing row does not print its megabyte strings.
void PrintTo(const OutOfMemoryCase& c, std::ostream* pOut) { *pOut << c.name; }

// The fixture plus a row of OutOfMemoryCase for each instantiation.
class ConversionRunOutOfMemory : public ConversionRun, public ::testing::WithParamInterface<OutOfMemoryCase> {};

// Memory that runs out while one message is converted fails that message, with its
// reason, and the next message is converted.
TEST_P(ConversionRunOutOfMemory, FailsThatMessageOnly)
{
    // 1536 * 1024 = 1,572,864 bytes: a 1 MiB message fits when read, but its 2 MiB wide copy does
    // not.
    constexpr size_t kLimit = 1536 * 1024;
    const std::string strSource = m_dir.Join("src");
    fs::create_directories(strSource);
    WriteFileBytes(strSource + "/1.eml", "Subject: one\r\n\r\nsmall\r\n");
    // The second message is the row's header, a blank line, then the row's body.
    WriteFileBytes(strSource + "/2.eml", GetParam().strHeader + "\r\n\r\n" + GetParam().strBody);
    WriteFileBytes(strSource + "/3.eml", "Subject: three\r\n\r\nsmall\r\n");
    CScratchDir out;
    CConversionSettings settings;
    settings.DestinationPath = out.Path() + "/";
    CConversionResult result;
    {
        // each message is read whole (under the limit); its text made wide is twice as big
        const CAllocationLimit limit(kLimit);
        // Only the run is under the limit; reading the database back is not.
        result = Run(strSource, settings);
    }
    ASSERT_TRUE(result.DatabaseOpened);
    // Seven lines: creation, folder, one, the failure, three, the count line and the completion
    // line.
    ASSERT_EQ(m_host.m_vecLines.size(), 7u);
    EXPECT_EQ(m_host.m_vecLines[2], "one[]  is saving....");
    // When the huge part is the subject, the line starts with "[]" and names the file instead.
    const std::string strFailure = GetParam().strLineStart
        + " could not be saved: not enough memory to convert the message"
        + (GetParam().bPathInLine ? " (" + strSource + "/2.eml)" : "");
    EXPECT_EQ(m_host.m_vecLines[3], strFailure);
    EXPECT_EQ(m_host.m_vecLines[4], "three[]  is saving....");
    // No "skipped by name" clause, since src holds only .eml files.
    EXPECT_EQ(m_host.m_vecLines[5], "Converted 2 messages, 1 failed, 0 could not be read.");
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(FindNewDatabase(out.Path()), content));
    EXPECT_EQ(content.vecAllUnids.size(), 2u);
}

// Row one puts 1 MiB in the body, so the failure happens while building the document. Row two puts
// 1 MiB in the subject, so it happens while writing the log line.
INSTANTIATE_TEST_SUITE_P(Rows, ConversionRunOutOfMemory, ::testing::Values(
    OutOfMemoryCase{"in_the_document", "Subject: two", std::string(1024 * 1024, 'b'), "two[]", false},
    OutOfMemoryCase{"in_the_log_line", "Subject: " + std::string(1024 * 1024, 's'), "body", "[]", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
