// The desktop program converting and exporting as a user drives it: Open a folder,
// check folders, Save through the output options dialog into a new and then an
// existing database, Stop a larger run, and Export the message list. The databases
// are read back through the store's read interface.

#include "caption_bar.h"
#include "database_failure_text.h"
#include "file_view.h"
#include "html_report_grid.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "orvane_grid_ctrl.h"
#include "ribbon_bar.h"
#include "ribbon_status_bar.h"
#include "save_rec_data_dlg.h"
#include "test_support.h"
#include "conversion_job.h"

#include "foldertree/folder_tree.h"
#include "mail/eml_file.h"
#include "notes/conversion_run.h"
#include "notes/lnapi/lnapi.h"
#include "notes/target_database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

const QString kStrSaveCompleted = QStringLiteral("Saving process completed.");

// Runs fn on the output options dialog once it is up; a dialog fn left open is
// cancelled.
void WhenSaveDialogShows(const std::function<void(COrvaneSaveRecDataDlg&)>& fn)
{
    // The call is queued with a zero delay, so it runs only when the event loop next turns. By
    // then the Save click that follows has put the dialog up as the active modal widget; looked up
    // any earlier, the cast would find nothing.
    QTimer::singleShot(0, [fn] {
        auto* pDialog = qobject_cast<COrvaneSaveRecDataDlg*>(QApplication::activeModalWidget());
        // A failed QVERIFY here returns from this lambda only, so fn is not called on a null
        // dialog; the failure is still recorded against the running test.
        QVERIFY(pDialog != nullptr);
        fn(*pDialog);
        // Rejecting a dialog that fn neither accepted nor cancelled ends the dialog, so a careless
        // answer cannot leave the test waiting on it forever.
        if (pDialog->isVisible())
            pDialog->reject();
    });
}

// A database read back: the subjects of each folder's documents, by folder name.
struct CReadBack {
    // bRead is set only after every step below has succeeded. strProblem is filled only when
    // opening, the integrity check or the two listings fail; a failing folder listing or document
    // read returns with bRead false and strProblem still empty.
    bool bRead = false;
    QString strProblem;
    // Keyed by the folder's name bytes, for example "mail\\Inbox". Each folder's subjects keep the
    // order in which ListFolderDocuments returned the documents.
    std::map<std::string, std::vector<std::string>> Folders;
    // Counts every document the database lists, so it may differ from the total of the folder
    // lists if a document sits in no folder or in two.
    std::size_t nDocuments = 0;
};

CReadBack ReadBack(const QString& strDatabase)
{
    CReadBack back;
    CNotesStoreReader reader;
    std::string strIntegrity;
    std::vector<CStoredFolder> folders;
    std::vector<std::string> unids;
    // The || chain short-circuits: the first call that fails stops the rest. The problem text then
    // joins the reader's last error text with whatever the integrity check left in strIntegrity.
    if (reader.Open(QFile::encodeName(strDatabase).toStdString()) != LNNOERROR
        || reader.CheckIntegrity(&strIntegrity) != LNNOERROR || reader.ListFolders(&folders) != LNNOERROR
        || reader.ListDocuments(&unids) != LNNOERROR) {
        back.strProblem = QString::fromStdString(reader.GetLastErrorText() + " " + strIntegrity);
        return back;
    }
    back.nDocuments = unids.size();
    for (const CStoredFolder& folder : folders) {
        std::vector<std::string> folderUnids;
        if (reader.ListFolderDocuments(folder.Name.GetBytes(), &folderUnids) != LNNOERROR)
            return back;
        // operator[] creates the entry before any document is read, so a folder with no documents
        // still shows up with an empty list and counts toward Folders.size().
        std::vector<std::string>& subjects = back.Folders[folder.Name.GetBytes()];
        for (const std::string& strUnid : folderUnids) {
            CStoredDocument document;
            if (reader.ReadDocument(strUnid, false, &document) != LNNOERROR)
                return back;
            // Stays as this placeholder when the document has no Subject item carrying at least
            // one text value.
            std::string strSubject = "<no subject>";
            // Every Subject item is checked in turn and the last one with text wins if several are
            // present.
            for (const LNItem& item : document.Items)
                if (item.GetName().GetBytes() == "Subject" && item.GetText().GetCount() > 0)
                    strSubject = item.GetText()[0].GetBytes();
            subjects.push_back(strSubject);
        }
    }
    back.bRead = true;
    return back;
}

// The one "EML2NSFConversion_*" folder under strFolder; empty when not exactly one.
QString FindRunFolder(const QString& strFolder)
{
    const QStringList found =
        QDir(strFolder).entryList({QStringLiteral("EML2NSFConversion_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // A trailing slash is added so callers can append "output.nsf" directly. With zero or several
    // run folders the result is empty, and the caller's check or read-back then fails.
    return found.size() == 1 ? QDir(strFolder).filePath(found[0]) + QLatin1Char('/') : QString();
}

}  // namespace

// Qt Test calls init before each private slot below and cleanup after it. The helpers drive the
// main frame the way its ribbon and dialogs would, and the recorders stand in for message boxes,
// file dialogs and the URL opener.
class TestConversion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveIsRefusedWithoutFoldersOrChecks_data();
    void saveIsRefusedWithoutFoldersOrChecks();
    void cancelledDialogStartsNothing();
    void saveIntoNewThenExistingDatabase();
    void openChoicesReachTheConversion();
    void databaseNotCreatedSaysWhy();
    void databaseFailureInPlainWords_data();
    void databaseFailureInPlainWords();
    void progressShowsTheMovingBar();
    void saveTellsMessagesDoneOfTotal();
    void stopEndsTheRunWithEverythingLoggedSaved();
    void runWithAnUnreadableFileSaysSo();
    void stopBeforeTheDatabaseIsOpenMakesNothing();
    void exportWritesTheShownRowsAndOpensTheReport();
    void exportRefusals_data();
    void exportRefusals();

private:
    void MakeTree();
    void Open(const QString& strFolder);
    [[nodiscard]] CFolderTreeItem* FindItem(const QString& strRelative) const;
    void Check(const QString& strRelative);
    // Clicks Save; the dialog gets fnAnswer. Returns once no worker runs.
    void Save(const std::function<void(COrvaneSaveRecDataDlg&)>& fnAnswer);
    void WaitForWorkers();
    void ListFolder(const QString& strRelative);
    void Click(int nCommand) { m_pFrame->GetRibbonBar()->FindButton(nCommand)->click(); }

    // Kept in an optional so that each init makes a fresh temporary folder and cleanup deletes it
    // explicitly, after the frame that worked in it is gone.
    std::optional<QTemporaryDir> m_Folder;
    QString m_strSource;
    QString m_strOut;
    // Shared across tests. m_Shown collects every box raised, m_Answers queues replies such as Yes
    // to a confirmation, and m_fnHook runs a callback tied to a box text.
    CRecordingMessageBoxes m_Boxes;
    // Answers file and folder dialogs from m_strAnswer and m_FolderAnswers, and records each
    // request it was asked in m_Asked.
    CAnsweringFileDialogs m_Dialogs;
    std::unique_ptr<CMainFrame> m_pFrame;
    // Each URL the frame asked the desktop to open, in order.
    QList<QUrl> m_Opened;
    bool m_bOpens = true;  // what the desktop answers the opener
};

void TestConversion::init()
{
    m_Folder.emplace();
    // The recorders outlive each test, so whatever an earlier test left in them is cleared before
    // the new frame takes their services.
    m_Boxes.m_Shown.clear();
    m_Boxes.m_Answers.clear();
    m_Boxes.m_fnHook = {};
    m_Dialogs = {};
    m_Opened.clear();
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    // Create must succeed before the file dialog service and the URL opener are set on the frame.
    QVERIFY(m_pFrame->Create());
    m_pFrame->SetFileDialogService(m_Dialogs.MakeService());
    // The opener records the URL rather than launching anything, and reports success or failure as
    // m_bOpens says.
    m_pFrame->SetUrlOpener([this](const QUrl& url) {
        m_Opened.push_back(url);
        return m_bOpens;
    });
    m_strSource = m_Folder->filePath(QStringLiteral("mail"));
    // Blanks and letters beyond ASCII in the destination reach the run as they are.
    m_strOut = m_Folder->filePath(QStringLiteral(" out für Öl, 2024 "));
    // The destination exists and is empty from the start; cancelledDialogStartsNothing relies on
    // it staying that way.
    QVERIFY(QDir().mkpath(m_strOut));
}

void TestConversion::cleanup()
{
    // The running flag is cleared before the frame is destroyed. The frame goes before the
    // temporary folder it writes into.
    m_pFrame->GetRunGuard().SetProcessRunning(0);
    m_pFrame.reset();
    m_Folder.reset();
}

// mail/        top.eml
// mail/Inbox   a.eml b.eml (b with an attachment)
// mail/Sent    s.eml
// mail/Junk    j.eml
void TestConversion::MakeTree()
{
    // All five messages share one date header, so only subject, sender and attachment tell them
    // apart in the log and in the database.
    const QString strDate = QStringLiteral("Tue, 05 Mar 2024 09:07:03 +0000");
    QVERIFY(WriteTestFile(m_strSource + "/top.eml", MakeTestMessage("Top", "Root <root@example.org>", strDate)));
    QVERIFY(WriteTestFile(m_strSource + "/Inbox/a.eml",
                          MakeTestMessage(QStringLiteral("Fish & chips <today>"), "Ann <ann@example.org>", strDate)));
    QVERIFY(WriteTestFile(m_strSource + "/Inbox/b.eml",
                          MakeTestMessage(QStringLiteral("Grüße"), "Bob <bob@example.org>", strDate,
                                          QStringLiteral("report.pdf"))));
    QVERIFY(WriteTestFile(m_strSource + "/Sent/s.eml", MakeTestMessage("Sent one", "Me <me@example.org>", strDate)));
    QVERIFY(WriteTestFile(m_strSource + "/Junk/j.eml", MakeTestMessage("Junk", "Spam <spam@example.org>", strDate)));
}

void TestConversion::Open(const QString& strFolder)
{
    // The folder is recorded in the frame's state, and then opened into the folder tree.
    m_pFrame->GetState().SetSourceFolderPath(strFolder);
    m_pFrame->OpenSourceFolder(strFolder);
}

CFolderTreeItem* TestConversion::FindItem(const QString& strRelative) const
{
    const CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    // The cleaned full path is compared as encoded bytes, the form the tree stores. So "Inbox" and
    // "./Inbox" both match "<source>/Inbox".
    const std::string strWanted = QFile::encodeName(QDir::cleanPath(m_strSource + "/" + strRelative)).toStdString();
    // Every item is walked in the tree's GetNextItem order, and the first path match is returned.
    // When nothing matches the result is nullptr, and the caller's check fails.
    for (CFolderTreeItem* pItem = tree.GetRootItem(); pItem; pItem = tree.GetNextItem(pItem))
        if (tree.GetItemFolderPath(pItem) == strWanted)
            return pItem;
    return nullptr;
}

void TestConversion::Check(const QString& strRelative)
{
    CFolderTreeItem* pItem = FindItem(strRelative);
    QVERIFY2(pItem != nullptr, qPrintable(strRelative));
    // ToggleCheck flips the state. Calling Check twice for one folder would uncheck it again, and
    // the QVERIFY below would then fail.
    m_pFrame->GetFileView()->GetTreeCtrl()->ToggleCheck(pItem);
    QVERIFY(m_pFrame->GetFileView()->GetFolderTree().IsItemChecked(pItem));
}

void TestConversion::WaitForWorkers()
{
    // Polls for up to 60 seconds while processing events, so the worker's queued updates to log,
    // bar and boxes are applied before the test looks at them.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->GetRunGuard().GetWorkers().IsWorkerAlive(), 60000);
}

void TestConversion::Save(const std::function<void(COrvaneSaveRecDataDlg&)>& fnAnswer)
{
    // The dialog's handler is queued before the click, because the dialog the click puts up can
    // only be answered from the event loop.
    WhenSaveDialogShows(fnAnswer);
    Click(ID_RIBBON_SAVE);
    // When the dialog was cancelled no worker starts, so this wait returns at once.
    WaitForWorkers();
}

void TestConversion::ListFolder(const QString& strRelative)
{
    CFolderTreeItem* pItem = FindItem(strRelative);
    QVERIFY(pItem != nullptr);
    // Activating the label, as a click on it would, starts the listing on a worker. After the
    // worker ends, DrainMessages delivers what it queued so the grid holds the rows.
    emit m_pFrame->GetFileView()->GetTreeCtrl()->folderActivated(pItem, EFolderTreeHit::OnLabel);
    WaitForWorkers();
    m_pFrame->DrainMessages();
}

void TestConversion::saveIsRefusedWithoutFoldersOrChecks_data()
{
    QTest::addColumn<bool>("bOpen");
    QTest::addColumn<QString>("strMessage");
    // Without Open the tree is empty; with Open every folder is present but none is checked.
    QTest::newRow("no folder opened") << false << QStringLiteral("Please select EML file to recover data.");
    QTest::newRow("nothing checked") << true << QStringLiteral("Please select folder(s) to save.");
}

void TestConversion::saveIsRefusedWithoutFoldersOrChecks()
{
    QFETCH(bool, bOpen);
    QFETCH(QString, strMessage);
    MakeTree();
    if (bOpen)
        Open(m_strSource);
    // Opening may raise boxes of its own, so the list is cleared here and only the box from Save
    // is counted.
    m_Boxes.m_Shown.clear();
    Click(ID_RIBBON_SAVE);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t(1));
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, strMessage);
    QCOMPARE(m_Boxes.m_Shown[0].request.Caption, kStrMessageCaption);
    QCOMPARE(m_Boxes.m_Shown[0].request.Icon, EMessageIcon::Information);
    // The refusal comes before the output options dialog, so no modal widget may be open and no
    // run may have started.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!m_pFrame->GetRunGuard().GetWorkers().IsWorkerAlive());
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestConversion::cancelledDialogStartsNothing()
{
    MakeTree();
    Open(m_strSource);
    Check(QStringLiteral("Sent"));
    // Baseline for LogLines(frame, n), which returns only the lines written after the first n.
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    bool bShown = false;
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        bShown = true;
        dialog.GetCancelButton()->click();
    });
    QVERIFY(bShown);
    // Not one new log line: cancelling the dialog began no run at all.
    QVERIFY(LogLines(*m_pFrame, nLines).isEmpty());
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    QVERIFY(QDir(m_strOut).isEmpty());
}

void TestConversion::saveIntoNewThenExistingDatabase()
{
    MakeTree();
    Open(m_strSource);
    Check(QStringLiteral("Inbox"));
    Check(QStringLiteral("Sent"));
    m_Boxes.m_Shown.clear();
    int nLines = static_cast<int>(LogLines(*m_pFrame).size());

    // This answer is consumed by the folder dialog that the Browse button opens.
    m_Dialogs.m_FolderAnswers = {m_strOut};
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        dialog.GetBrowseDestinationButton()->click();
        QCOMPARE(dialog.GetDestinationEdit()->text(), m_strOut);
        dialog.GetOkButton()->click();
    });
    QCOMPARE(m_Boxes.Count(kStrSaveCompleted), 1);
    QVERIFY(m_pFrame->GetStatusBar()->GetProgressBar()->isHidden());
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);

    const QString strRunFolder = FindRunFolder(m_strOut);
    QVERIFY(!strRunFolder.isEmpty());
    // The recorded destination is the run folder made inside m_strOut, not m_strOut itself.
    QCOMPARE(m_pFrame->GetState().GetOutputOptions().DestinationPath, strRunFolder);
    // The top folder first whatever its check, then the checked ones in the tree's
    // order (names descending); Junk is left out.
    const QStringList expected = {
        QStringLiteral("Creating NSF Database."),
        QStringLiteral("Processing folder: mail"),
        QStringLiteral("Top[Root <root@example.org>]  is saving...."),
        QStringLiteral("Processing folder: mail\\Sent"),
        QStringLiteral("Sent one[Me <me@example.org>]  is saving...."),
        QStringLiteral("Processing folder: mail\\Inbox"),
        QStringLiteral("Fish & chips <today>[Ann <ann@example.org>]  is saving...."),
        QStringLiteral("Grüße[Bob <bob@example.org>]  is saving...."),
        QStringLiteral("Converted 4 messages, 0 failed, 0 could not be read."),
        QStringLiteral("Saving process completed, destination folder path is: ") + strRunFolder,
    };
    QCOMPARE(LogLines(*m_pFrame, nLines), expected);
    // The box is looked up by its text. A pThread equal to the frame's thread shows the box was
    // raised on the GUI thread, even though the conversion ran on a worker.
    const auto it = std::find_if(m_Boxes.m_Shown.begin(), m_Boxes.m_Shown.end(),
                                 [](const CShownMessageBox& box) { return box.request.Text == kStrSaveCompleted; });
    QCOMPARE(it->request.Caption, kStrMessageCaption);
    QCOMPARE(it->pThread, m_pFrame->thread());

    // strRunFolder ends in a slash, so the database name is appended directly.
    const QString strDatabase = strRunFolder + QStringLiteral("output.nsf");
    CReadBack first = ReadBack(strDatabase);
    QVERIFY2(first.bRead, qPrintable(first.strProblem));
    using Subjects = std::vector<std::string>;
    QCOMPARE(first.Folders["mail"], Subjects{"Top"});
    QCOMPARE(first.Folders["mail\\Sent"], Subjects{"Sent one"});
    QCOMPARE(first.Folders["mail\\Inbox"], (Subjects{"Fish & chips <today>", "Grüße"}));
    QCOMPARE(first.Folders.count("mail\\Junk"), std::size_t(0));
    // Four documents: one from mail, one from Sent and two from Inbox, with Junk adding none.
    QCOMPARE(first.nDocuments, std::size_t(4));

    // Again, into that database: the same folders get their documents once more.
    nLines = static_cast<int>(LogLines(*m_pFrame).size());
    // This answer fills the existing-database field through its Browse button.
    m_Dialogs.m_strAnswer = strDatabase;
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        dialog.GetExistingNsfRadio()->click();
        dialog.GetBrowseExistingNsfButton()->click();
        QCOMPARE(dialog.GetExistingNsfEdit()->text(), strDatabase);
        dialog.GetHtmlFormatRadio()->click();
        dialog.GetOkButton()->click();
    });
    QCOMPARE(m_Boxes.Count(kStrSaveCompleted), 2);
    const QStringList again = LogLines(*m_pFrame, nLines);
    QCOMPARE(again.first(), QStringLiteral("Opening existing NSF Database."));
    QCOMPARE(again.last(), QStringLiteral("Saving process completed, destination folder path is: ") + strDatabase);
    QCOMPARE(m_pFrame->GetState().GetOutputOptions().DestinationPath, strDatabase);
    const CReadBack second = ReadBack(strDatabase);
    QVERIFY2(second.bRead, qPrintable(second.strProblem));
    // Eight documents are the first run's four plus the same four again. Inbox's four are 2 + 2,
    // and still three folders (mail, mail\Sent, mail\Inbox) shows that no folder was created a
    // second time.
    QCOMPARE(second.nDocuments, std::size_t(8));
    QCOMPARE(second.Folders.at("mail\\Inbox").size(), std::size_t(4));
    QCOMPARE(second.Folders.size(), std::size_t(3));
}

// Files taken by their contents and the code page chosen at Open are what Save
// converts: the tree's .msg file, and a Subject without a charset read as Cyrillic.
void TestConversion::openChoicesReachTheConversion()
{
    // The Subject is raw 8-bit bytes with no encoded-word charset, so the code page set below is
    // what decides how it reads.
    QVERIFY(WriteTestFile(m_strSource + "/Inbox/a.eml",
                          "From: a@example.org\r\nSubject: \xcf\xf0\xe8\xe2\xe5\xf2\r\n\r\nbody\r\n"));
    // The file has message contents but a .msg name; it is taken only because the rule below
    // accepts any message file.
    QVERIFY(WriteTestFile(m_strSource + "/Other/b.msg", MakeTestMessage("b", "b@example.org", "")));
    // Both choices are made before Open, since they are the Open choices that the conversion is
    // meant to carry through.
    m_pFrame->GetState().SetMessageFileRule(EMessageFileRule::AnyMessage);
    m_pFrame->GetState().SetAnsiCodePage(QStringLiteral("windows-1251"));
    Open(m_strSource);
    Check(QStringLiteral("Inbox"));
    Check(QStringLiteral("Other"));

    m_Dialogs.m_FolderAnswers = {m_strOut};
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        dialog.GetBrowseDestinationButton()->click();
        dialog.GetOkButton()->click();
    });
    QCOMPARE(m_Boxes.Count(kStrSaveCompleted), 1);

    CReadBack back = ReadBack(FindRunFolder(m_strOut) + QStringLiteral("output.nsf"));
    QVERIFY2(back.bRead, qPrintable(back.strProblem));
    using Subjects = std::vector<std::string>;
    // The expected subject is given as escaped code points, so the comparison is of exact
    // characters.
    QCOMPARE(back.Folders["mail\\Inbox"], Subjects{"\u041f\u0440\u0438\u0432\u0435\u0442"});
    QCOMPARE(back.Folders["mail\\Other"], Subjects{"b"});
}

void TestConversion::databaseNotCreatedSaysWhy()
{
    MakeTree();
    Open(m_strSource);
    Check(QStringLiteral("Sent"));
    // A plain file carrying a database name, picked through the existing-database option.
    const QString strNotADatabase = m_strOut + QStringLiteral("/notes.nsf");
    QVERIFY(WriteTestFile(strNotADatabase, "not a database"));
    m_Boxes.m_Shown.clear();
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    m_Dialogs.m_strAnswer = strNotADatabase;
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        dialog.GetExistingNsfRadio()->click();
        dialog.GetBrowseExistingNsfButton()->click();
        dialog.GetOkButton()->click();
    });
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t(1));
    // This box uses the program's title as its caption and no icon, unlike the information boxes,
    // which use kStrMessageCaption.
    QCOMPARE(m_Boxes.m_Shown[0].request.Caption, QStringLiteral("Orvane EML to NSF Converter"));
    QCOMPARE(m_Boxes.m_Shown[0].request.Icon, EMessageIcon::None);
    const QStringList lines = LogLines(*m_pFrame, nLines);
    // The box comes after the log's lines and carries the reason the log gives.
    const QString strReason = lines.value(2).mid(QStringLiteral("The database could not be created or opened: ").size());
    // The store's words stay in the log; the box says plainly what is wrong.
    QVERIFY(!strReason.isEmpty());
    QCOMPARE(m_Boxes.m_Shown[0].request.Text,
             QStringLiteral("Database not opened:\nThe file is not a database made by this program."));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Opening existing NSF Database."));
    QCOMPARE(lines[1], QStringLiteral("Database not created."));
    QVERIFY2(lines[2].startsWith(QStringLiteral("The database could not be created or opened: ")), qPrintable(lines[2]));
    // More than three characters must follow the prefix, so the log holds a real reason from the
    // store and not just the prefix.
    QVERIFY(lines[2].size() > QStringLiteral("The database could not be created or opened: ").size() + 3);
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    // The failed open left the chosen file exactly as it was written.
    QFile file(strNotADatabase);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a database"));
}

// The box's reason for targets a user meets: each in words to act on, never the
// store's header or id details.
void TestConversion::databaseFailureInPlainWords_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("target");  // relative to the test folder; created by the test
    QTest::addColumn<QString>("text");
    QTest::newRow("text file") << true << "plain.nsf"
                               << "Database not opened:\nThe file is not a database made by this program.";
    QTest::newRow("truncated database") << true << "cut.nsf"
                                        << "Database not opened:\nThe file is damaged or cut short (truncated).";
    QTest::newRow("missing file") << true << "gone.nsf" << "Database not opened:\nThe file no longer exists.";
    QTest::newRow("folder as file") << true << "dir" << "Database not opened:\nThe chosen path is not a file.";
    QTest::newRow("missing destination") << false << "nowhere"
                                         << "Database not created:\nThe destination folder does not exist.";
    QTest::newRow("read-only destination")
        << false << "ro" << "Database not created:\nThe destination folder is read-only: the program cannot write into it.";
}

void TestConversion::databaseFailureInPlainWords()
{
    QFETCH(bool, existing);
    QFETCH(QString, target);
    QFETCH(QString, text);
    // Every fixture is made for each row, though a row uses only its own target. gone.nsf and
    // nowhere are never created, which is what makes them missing.
    const QString strPath = m_Folder->filePath(target);
    QVERIFY(WriteTestFile(m_Folder->filePath("plain.nsf"), "not a database"));
    QVERIFY(QDir().mkpath(m_Folder->filePath("dir")));
    QVERIFY(QDir().mkpath(m_Folder->filePath("ro")));
    // Owner read and execute only, with no write permission.
    QVERIFY(QFile::setPermissions(m_Folder->filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (target == QStringLiteral("ro") && ::geteuid() == 0)
        QSKIP("a read-only folder is writable for root");
    // A database this program made, cut after its first page.
    QFile model(QString::fromStdString(GetTemplatePath()));
    QVERIFY2(model.open(QIODevice::ReadOnly), qPrintable(model.fileName()));
    // model.read(4096) takes at most the first 4096 bytes of the template, leaving a file that
    // begins like a real database but stops short.
    QVERIFY(WriteTestFile(m_Folder->filePath("cut.nsf"), model.read(4096)));
    // The describer is called directly with "store words" as the store's text. No expected text
    // contains those words, so the row also checks they stay out of the box.
    QCOMPARE(DescribeDatabaseFailure(existing, QFile::encodeName(strPath).toStdString(), "store words"), text);
}

// The run's progress, as the worker reports it: the bar from 0, moved by the
// activity timer, then hidden with the timer stopped.
void TestConversion::progressShowsTheMovingBar()
{
    // A job made with empty settings; only its progress reporting is used.
    const std::unique_ptr<CConversionJob> pJob = m_pFrame->CreateConversionJob({});
    CConversionJob* pHost = pJob.get();
    QProgressBar* pBar = m_pFrame->GetStatusBar()->GetProgressBar();
    // Preset to 500, so that a value below 500 later shows the bar was reset when progress began.
    pBar->setValue(500);
    // ShowProgress is called from another thread, as a worker would call it. QTRY keeps events
    // running so the queued update reaches the bar.
    std::thread worker([pHost] { pHost->ShowProgress(true); });
    QTRY_VERIFY(!pBar->isHidden());
    worker.join();
    QCOMPARE(pBar->maximum(), 1000);
    // A value of at least 2 after the reset shows the activity timer is moving the bar.
    QTRY_VERIFY(pBar->value() >= 2);
    QVERIFY(pBar->value() < 500);
    worker = std::thread([pHost] { pHost->ShowProgress(false); });
    QTRY_VERIFY(pBar->isHidden());
    worker.join();
    const int nStopped = pBar->value();
    // Three timer periods without any change in value show the timer really was stopped when the
    // bar was hidden.
    QTest::qWait(3 * kActivityTimerPeriodMs);
    QCOMPARE(pBar->value(), nStopped);
}

// Once messages are done the bar shows their share with its text, and the caption
// the same; both return to what they showed when the run ends.
void TestConversion::saveTellsMessagesDoneOfTotal()
{
    MakeTree();
    Open(m_strSource);
    Check(QStringLiteral("Inbox"));
    Check(QStringLiteral("Sent"));
    QProgressBar* pBar = m_pFrame->GetStatusBar()->GetProgressBar();
    const QString strCaption = m_pFrame->GetCaptionBar()->GetText();
    const QString strFormat = pBar->format();
    QStringList barTexts;
    QStringList captions;
    // Each distinct bar text is recorded once, and only while text is visible, together with the
    // caption at that moment. So captions[i] is what the caption showed when barTexts[i] first
    // appeared.
    const QMetaObject::Connection watch = connect(pBar, &QProgressBar::valueChanged, this, [&] {
        if (pBar->isTextVisible() && !barTexts.contains(pBar->text())) {
            barTexts.push_back(pBar->text());
            captions.push_back(m_pFrame->GetCaptionBar()->GetText());
        }
    });
    m_Dialogs.m_FolderAnswers = {m_strOut};
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        dialog.GetBrowseDestinationButton()->click();
        dialog.GetOkButton()->click();
    });
    // Disconnected once Save has returned, so later changes to the bar are not recorded and the
    // lambda's captured references are not used past this scope.
    disconnect(watch);
    QCOMPARE(m_Boxes.Count(kStrSaveCompleted), 1);
    // The first message and the last are always reported.
    QVERIFY2(barTexts.size() >= 2, qPrintable(barTexts.join(u'|')));
    // For example "1 of 4 messages, about 0:07 left": the count must be exact, while the time left
    // may be any minutes with two-digit seconds.
    QVERIFY2(QRegularExpression(QStringLiteral("^1 of 4 messages, about \\d+:\\d\\d left$")).match(barTexts.front()).hasMatch(),
             qPrintable(barTexts.front()));
    QCOMPARE(barTexts.back(), QStringLiteral("4 of 4 messages, about 0:00 left"));
    QCOMPARE(captions, barTexts);
    // 1000 is the bar's maximum, as set when progress starts. The format is put back to what it
    // was before the run.
    QCOMPARE(pBar->value(), 1000);
    QCOMPARE(pBar->format(), strFormat);
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(), strCaption);
}

void TestConversion::stopEndsTheRunWithEverythingLoggedSaved()
{
    // Enough messages that the run is still going when Stop is clicked after the first 20 have
    // been logged.
    constexpr int kMessages = 600;
    for (int n = 0; n < kMessages; ++n)
        QVERIFY(WriteTestFile(m_strSource + QStringLiteral("/Big/%1.eml").arg(n, 4, 10, QLatin1Char('0')),
                              MakeTestMessage(QStringLiteral("Message %1").arg(n), "Sender <s@example.org>",
                                              "Tue, 05 Mar 2024 09:07:03 +0000")));
    Open(m_strSource);
    Check(QStringLiteral("Big"));
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    // Counts the " is saving...." lines written since the baseline, one for each message the run
    // reached.
    const auto savedLines = [&] {
        return static_cast<int>(LogLines(*m_pFrame, nLines).filter(QStringLiteral(" is saving....")).size());
    };

    // When the stopped run says it has completed, its worker is still alive: every
    // long action is refused until it has ended.
    int nRefusedWhileFinishing = 0;
    const QString strStoppedBox = kStrSaveStopped + QLatin1Char('\n');
    // The hook is tied to the stopped box's first line. Inside it Save, Open and Export are each
    // tried once, and the refusals shown by then are counted.
    m_Boxes.m_strHookText = strStoppedBox;
    m_Boxes.m_fnHook = [&] {
        for (const int nCommand : {ID_RIBBON_SAVE, ID_RIBBON_OPEN, ID_RIBBON_EXPORT})
            m_pFrame->OnCommand(nCommand);
        nRefusedWhileFinishing = m_Boxes.Count(kStrStoppedFinishing);
    };
    WhenSaveDialogShows([&](COrvaneSaveRecDataDlg& dialog) {
        // The destination is typed straight into the field instead of being chosen through Browse.
        dialog.GetDestinationEdit()->setText(m_strOut);
        dialog.GetOkButton()->click();
    });
    Click(ID_RIBBON_SAVE);
    // Stop comes only after at least 20 messages are logged, so it lands in the middle of the run.
    QTRY_VERIFY_WITH_TIMEOUT(savedLines() >= 20, 60000);
    // Queued reply to the confirmation box that Stop raises.
    m_Boxes.m_Answers = {EMessageResult::Yes};
    Click(ID_RIBBON_STOP);
    QCOMPARE(m_Boxes.Count(QStringLiteral("Are you sure to stop the running process?")), 1);
    WaitForWorkers();

    QCOMPARE(nRefusedWhileFinishing, 3);
    const QStringList lines = LogLines(*m_pFrame, nLines);
    const int nSaved = savedLines();
    QVERIFY2(nSaved < kMessages, "the run ended before its end");
    // The line before last carries the counts. For example, with nSaved 37 it must read "Converted
    // 37 messages, 0 failed, 0 could not be read."
    QCOMPARE(lines[lines.size() - 2], QStringLiteral("Converted %1 messages, 0 failed, 0 could not be read.").arg(nSaved));
    QVERIFY(lines.last().startsWith(QStringLiteral("Saving process stopped before its end, destination folder path is: ")));
    // The box does not call a stopped run complete: it says it was stopped, with the counts.
    QCOMPARE(m_Boxes.Count(kStrSaveCompleted), 0);
    // The stopped box's text is its first line followed by that same counts line.
    QCOMPARE(m_Boxes.Count(strStoppedBox + lines[lines.size() - 2]), 1);
    const auto itStopped = std::find_if(m_Boxes.m_Shown.begin(), m_Boxes.m_Shown.end(), [&](const CShownMessageBox& box) {
        return box.request.Text.startsWith(strStoppedBox);
    });
    QCOMPARE(itStopped->request.Icon, EMessageIcon::Warning);

    // Every message logged as saving is in the database, and nothing else.
    std::set<std::string> logged;
    for (const QString& strLine : lines.filter(QStringLiteral(" is saving....")))
        logged.insert(strLine.left(strLine.indexOf(QLatin1Char('['))).toStdString());
    CReadBack back = ReadBack(FindRunFolder(m_strOut) + QStringLiteral("output.nsf"));
    QVERIFY2(back.bRead, qPrintable(back.strProblem));
    std::set<std::string> stored;
    for (const auto& [strFolder, subjects] : back.Folders)
        stored.insert(subjects.begin(), subjects.end());
    QCOMPARE(stored, logged);
    // Every subject here is unique, so equal sets together with an equal document count mean no
    // message was stored twice and none was stored without a log line.
    QCOMPARE(back.nDocuments, logged.size());
}

void TestConversion::runWithAnUnreadableFileSaysSo()
{
    MakeTree();
    // Larger than any message the program reads; sparse, so it costs no disk.
    QFile huge(m_strSource + QStringLiteral("/Sent/huge.eml"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // One byte over kMaxEmlFileSize, enough that this file is counted as unreadable.
    QVERIFY(huge.resize(kMaxEmlFileSize + 1));
    huge.close();
    Open(m_strSource);
    Check(QStringLiteral("Sent"));
    m_Boxes.m_Shown.clear();
    Save([&](COrvaneSaveRecDataDlg& dialog) {
        dialog.GetDestinationEdit()->setText(m_strOut);
        dialog.GetOkButton()->click();
    });
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    const CMessageBoxRequest& box = m_Boxes.m_Shown[0].request;
    // Two converted are top.eml and s.eml; huge.eml is the one that could not be read.
    QCOMPARE(box.Text, kStrSaveWithProblems + QStringLiteral("\nConverted 2 messages, 0 failed, 1 could not be read."));
    QCOMPARE(box.Icon, EMessageIcon::Warning);
    QCOMPARE(box.Caption, kStrMessageCaption);
}

void TestConversion::stopBeforeTheDatabaseIsOpenMakesNothing()
{
    MakeTree();
    Open(m_strSource);
    Check(QStringLiteral("Sent"));
    m_Boxes.m_Shown.clear();
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    // The flag already cleared when the run starts: a Stop confirmed before it got going.
    m_pFrame->GetRunGuard().SetProcessRunning(0);
    CConversionSettings settings;
    settings.DestinationPath = QFile::encodeName(m_strOut).toStdString();
    // The worker is run directly on the test thread, with only a destination set and the running
    // flag already at zero.
    m_pFrame->ConversionWorker(settings);
    QCOMPARE(LogLines(*m_pFrame, nLines), QStringList{kStrSaveStoppedBeforeStart});
    QCOMPARE(m_Boxes.Count(kStrSaveStoppedBeforeStart), 1);
    // The destination holds no entries afterwards: neither a run folder nor a database was made.
    QVERIFY(QDir(m_strOut).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestConversion::exportWritesTheShownRowsAndOpensTheReport()
{
    MakeTree();
    Open(m_strSource);
    ListFolder(QStringLiteral("Inbox"));
    COrvaneGridCtrl& grid = *m_pFrame->GetView()->GetGrid();
    // Two rows, for a.eml and b.eml in Inbox.
    QCOMPARE(grid.GetRowCount(), std::int64_t(2));

    // Sorted by subject, descending; the filter hides nothing yet.
    grid.GetModel().SortByColumn(CMessageListModel::kSubject, Qt::DescendingOrder);
    const QString strPath = m_strOut + QStringLiteral("/list.html");
    m_Dialogs.m_strAnswer = strPath;
    m_Boxes.m_Shown.clear();
    Click(ID_RIBBON_EXPORT);
    // Export asked exactly one save-file question, using the report's filter. That filter must
    // accept the file name in lower and in upper case.
    QCOMPARE(m_Dialogs.m_Asked.size(), std::size_t(1));
    QCOMPARE(m_Dialogs.m_Asked[0].Filter, kHtmlReportSaveRequest.Filter);
    QVERIFY(FilterListsFile(m_Dialogs.m_Asked[0].Filter, QStringLiteral("list.html")));
    QVERIFY(FilterListsFile(m_Dialogs.m_Asked[0].Filter, QStringLiteral("LIST.HTML")));
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t(1));
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, kStrHtmlReportSaved);
    // After the report was written it was handed to the opener once, as a local file URL.
    QCOMPARE(m_Opened, QList<QUrl>{QUrl::fromLocalFile(strPath)});
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);

    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // FF FE is the UTF-16 little-endian byte order mark. The page is read from byte 2 on, with
    // half the remaining bytes as the unit count; for example 10 bytes give 4 units.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    const QString strPage = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                               (bytes.size() - 2) / 2);
    // The page is exactly what the grid shows, in its order.
    QCOMPARE(strPage, BuildHtmlReportPage(ReadHtmlReportTable(grid)));
    const CHtmlReportTable table = ReadHtmlReportTable(grid);
    // Subject is the fifth title, so index 4 of each row is its subject.
    QCOMPARE(table.ColumnTitles, (std::vector<QString>{"S.No.", "Attachment", "To", "From", "Subject", "Date/Time"}));
    QCOMPARE(table.Rows.size(), std::size_t(2));
    QCOMPARE(table.Rows[0][4], QStringLiteral("Grüße"));
    QCOMPARE(table.Rows[1][4], QStringLiteral("Fish & chips <today>"));
    // The grid's &, < and > come out escaped in the cell.
    QVERIFY(strPage.contains(QStringLiteral("<TD>Fish &amp; chips &lt;today&gt;</TD>")));
    QVERIFY(strPage.indexOf(QStringLiteral("Grüße")) < strPage.indexOf(QStringLiteral("Fish &amp;")));

    // A hidden column and a filtered-out row are left out; a moved column follows
    // its place on screen.
    grid.GetModel().SetFilter(CMessageListModel::kFrom, QStringLiteral("ann"));
    // The Subject column's logical section is moved to the first visual place, and the export must
    // follow that on-screen order.
    grid.horizontalHeader()->moveSection(CMessageListModel::kSubject, 0);
    grid.setColumnHidden(CMessageListModel::kTo, true);
    Click(ID_RIBBON_EXPORT);
    file.close();  // the report was replaced, not rewritten in place
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray filtered = file.readAll();
    const QString strFiltered = QString::fromUtf16(reinterpret_cast<const char16_t*>(filtered.constData() + 2),
                                                   (filtered.size() - 2) / 2);
    QVERIFY(!strFiltered.contains(QStringLiteral("Grüße")));
    // The value the hidden To column holds does not appear in the page.
    QVERIFY(!strFiltered.contains(QStringLiteral("team@example.org")));
    QVERIFY(strFiltered.contains(QStringLiteral("<TR>\r\n  <TH>Subject</TH>\r\n  <TH>S.No.</TH>\r\n")));
    // Five cells: one row of the six columns, with To hidden.
    QCOMPARE(strFiltered.count(QStringLiteral("<TD>")), 5);
    // The replaced report was opened a second time.
    QCOMPARE(m_Opened.size(), 2);
}

void TestConversion::exportRefusals_data()
{
    QTest::addColumn<bool>("bList");
    QTest::addColumn<QString>("strAnswer");
    QTest::addColumn<QString>("strMessage");
    // Empty list: Inbox is never listed. Dialog cancelled: an empty answer. File cannot be made: a
    // path inside a folder that does not exist.
    QTest::newRow("empty list") << false << QString() << kStrHtmlReportNoItems;
    QTest::newRow("dialog cancelled") << true << QString() << kStrHtmlReportNoPath;
    QTest::newRow("file cannot be made") << true << QStringLiteral("/no/such/folder/list.html") << kStrHtmlReportFailed;
}

void TestConversion::exportRefusals()
{
    QFETCH(bool, bList);
    QFETCH(QString, strAnswer);
    QFETCH(QString, strMessage);
    MakeTree();
    Open(m_strSource);
    if (bList)
        ListFolder(QStringLiteral("Inbox"));
    m_Boxes.m_Shown.clear();
    m_Dialogs.m_strAnswer = strAnswer;
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    Click(ID_RIBBON_EXPORT);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t(1));
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, strMessage);
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    QVERIFY(m_Opened.isEmpty());
    // A file that could not be written says why in the log.
    QCOMPARE(LogLines(*m_pFrame, nLines).size(), strMessage == kStrHtmlReportFailed ? 1 : 0);
}

ORVANE_APP_TEST_MAIN(TestConversion)
#include "conversion_test.moc"
