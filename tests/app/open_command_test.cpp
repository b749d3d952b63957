// The Open command and its source folder dialog: the dialog's checks and folder
// choosers, its read choices (which files are messages, the code page of text without
// a charset) and how they reach the tree and the list, the fresh start on a chosen
// folder (tree, list, caption, workspace) and its three log lines with the English
// time stamp.

#include "app_settings.h"
#include "caption_bar.h"
#include "code_page_choices.h"
#include "window_state.h"
#include "file_setting_dlg.h"
#include "file_view.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "orvane_static_viewer.h"
#include "orvane_web_browser.h"
#include "orvane_grid_ctrl.h"
#include "ribbon_bar.h"
#include "test_support.h"

#include "foldertree/folder_tree.h"

#include <QApplication>
#include <QCheckBox>
#include <QMimeData>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

namespace {

// Runs fn on the dialog once the modal dialog is up.
void WhenDialogShows(const std::function<void(COrvaneFileSettingDlg&)>& fn)
{
    // A zero-delay timer fires only once the event loop runs again, which happens inside the modal
    // dialog's own loop, so activeModalWidget() is the dialog just opened.
    QTimer::singleShot(0, [fn] {
        auto* pDialog = qobject_cast<COrvaneFileSettingDlg*>(QApplication::activeModalWidget());
        // QVERIFY returns from this lambda only; the failure is still recorded for the running
        // test.
        QVERIFY(pDialog != nullptr);
        fn(*pDialog);
        // If fn left the dialog open, for example because a check refused OK, rejecting it ends
        // the modal loop so the clicked command returns.
        if (pDialog->isVisible())
            pDialog->reject();
    });
}

}  // namespace

// Each test slot runs with its own temp folder, recording message box and folder chooser services,
// and a newly created main frame, all built in init() and torn down in cleanup().
class TestOpenCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QtTest calls each _data slot first to build named rows, then runs the matching test once per
    // row, and QFETCH reads that row's columns.
    void dialogStartsWithTheLastFolders_data();
    void dialogStartsWithTheLastFolders();
    void offeredCodePagesAreUsable();
    void readChoicesReachTheTreeAndTheList_data();
    void readChoicesReachTheTreeAndTheList();
    void choicesAreRememberedForTheNextStart();
    void outsideFolderOpensAsOpenWould_data();
    void outsideFolderOpensAsOpenWould();
    void droppedFolderOpens_data();
    void droppedFolderOpens();
    void dialogChecks_data();
    void dialogChecks();
    void timeStampIsEnglishWhateverTheLocale_data();
    void timeStampIsEnglishWhateverTheLocale();
    void openStartsAfreshAndLogsThreeLines();
    void cancelledOpenChangesNothing();
    void switchingTheTempFolderClearsTheOldWorkspace();
    void folderNotListedIsLoggedAsOneLine();

private:
    // Copies the output window's log into a QStringList so tests can use contains(), join() and
    // QCOMPARE on it.
    [[nodiscard]] QStringList LogLines() const;
    // fnChoose sets the dialog's choices before OK is pressed.
    void OpenFolder(const QString& strFolder, const std::function<void(COrvaneFileSettingDlg&)>& fnChoose = {});

    // Held in an optional so that init() can create a new directory for each test and cleanup()
    // can delete it.
    std::optional<QTemporaryDir> m_Folder;
    // Keeps every message box request in m_Shown, and tests compare the request texts.
    CRecordingMessageBoxes m_Boxes;
    // m_FolderAnswers holds the chooser answers in the order they are consumed; m_FoldersAsked
    // records each request's title and new-folder flag.
    CAnsweringFileDialogs m_Dialogs;
    std::unique_ptr<CMainFrame> m_pFrame;
};

void TestOpenCommand::init()
{
    // emplace() replaces any earlier directory, so no files carry over from the previous test.
    m_Folder.emplace();
    // Clears the answers and recorded boxes so one test's leftovers cannot satisfy another test's
    // checks.
    m_Boxes = {};
    m_Dialogs = {};
    // The message box service is given at construction, while the file dialog service is set only
    // after Create() succeeds.
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    m_pFrame->SetFileDialogService(m_Dialogs.MakeService());
}

void TestOpenCommand::cleanup()
{
    // The frame goes first, while the folder it was given still exists, and the folder is deleted
    // after it.
    m_pFrame.reset();
    m_Folder.reset();
}

QStringList TestOpenCommand::LogLines() const
{
    QStringList lines;
    for (const QString& strLine : m_pFrame->GetOutputWnd()->GetLogList()->GetLog().GetLines())
        lines.push_back(strLine);
    return lines;
}

void TestOpenCommand::OpenFolder(const QString& strFolder, const std::function<void(COrvaneFileSettingDlg&)>& fnChoose)
{
    // The first answer goes to the source chooser and the second to the temp chooser, matching the
    // click order below, so the temp folder is always the test folder.
    m_Dialogs.m_FolderAnswers = {strFolder, m_Folder->path()};
    // Must be armed before the ribbon click, because that click opens the modal dialog and blocks
    // until the dialog closes.
    WhenDialogShows([fnChoose](COrvaneFileSettingDlg& dialog) {
        dialog.GetButton(COrvaneFileSettingDlg::kIdSourceBrowse)->click();
        dialog.GetButton(COrvaneFileSettingDlg::kIdTempBrowse)->click();
        // Choices are made after both folders are filled, so the callback sees a complete dialog
        // just before OK.
        if (fnChoose)
            fnChoose(dialog);
        dialog.GetButton(COrvaneFileSettingDlg::kIdOk)->click();
    });
    // Returns only after the timer's lambda has closed the dialog, so the Open is complete when
    // OpenFolder returns.
    m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_OPEN)->click();
}

void TestOpenCommand::dialogStartsWithTheLastFolders_data()
{
    // The state's folders ("%1": the test folder, "%1/gone": a missing one, "": none
    // yet) and what the edits start with ("tmp": the system temp folder).
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("sourceEdit");
    QTest::addColumn<QString>("tempEdit");
    // With nothing saved, the source edit stays empty and the temp edit falls back to the system
    // temp folder.
    QTest::newRow("first start") << "" << "" << "" << "tmp";
    QTest::newRow("last folders exist") << "%1/Mail" << "%1" << "%1/Mail" << "%1";
    // Saved folders that no longer exist are not shown, and the edits start as on a first start.
    QTest::newRow("last folders gone") << "%1/gone" << "%1/gone" << "" << "tmp";
}

void TestOpenCommand::dialogStartsWithTheLastFolders()
{
    QFETCH(QString, source);
    QFETCH(QString, temp);
    QFETCH(QString, sourceEdit);
    QFETCH(QString, tempEdit);
    const QString strRoot = m_Folder->path();
    // Creates Mail so that the "last folders exist" row names a real folder.
    QVERIFY(QDir(strRoot).mkdir(QStringLiteral("Mail")));
    m_pFrame->GetState().SetSourceFolderPath(source.arg(strRoot));
    m_pFrame->GetState().SetTempFolderPath(temp.arg(strRoot));

    COrvaneFileSettingDlg dialog(*m_pFrame, m_pFrame->GetState(), m_pFrame->GetFileDialogService());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Corrupted EML file"));
    QCOMPARE(dialog.GetSourceEdit()->text(), sourceEdit.arg(strRoot));
    // Compared through canonical paths so that a temp path reached through a link still matches.
    if (tempEdit == QLatin1String("tmp"))
        QCOMPARE(QFileInfo(dialog.GetTempEdit()->text()).canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
    else
        QCOMPARE(dialog.GetTempEdit()->text(), tempEdit.arg(strRoot));
    // Read-only edits mean only the two choosers can change the folders.
    QVERIFY(dialog.GetSourceEdit()->isReadOnly() && dialog.GetTempEdit()->isReadOnly());
    QVERIFY(dialog.GetButton(COrvaneFileSettingDlg::kIdOk)->isDefault());
    QVERIFY(!dialog.GetAllFilesCheck()->isChecked());
    // The default code page entry carries empty data, meaning no code page is forced.
    QVERIFY(dialog.GetCodePageCombo()->currentData().toString().isEmpty());
}

void TestOpenCommand::offeredCodePagesAreUsable()
{
    // A label the converter cannot read would silently fall back to the environment's.
    for (const CCodePageChoice& choice : GetCodePageChoices()) {
        // Entries with an empty label are skipped because they have no label to parse.
        if (!choice.Label.isEmpty())
            QVERIFY2(CAnsiCodePage::FromLabel(choice.Label.toStdString()).has_value(), qPrintable(choice.Label));
    }
}

void TestOpenCommand::readChoicesReachTheTreeAndTheList_data()
{
    // Mail/Inbox/a.eml has a Subject in windows-1251 bytes without a charset;
    // Mail/Other holds a message file named b.msg and a text file that is no message.
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<std::size_t>("treeItems");
    QTest::addColumn<QString>("skippedLine");  // %1: the Mail folder
    QTest::addColumn<QString>("subject");
    // Defaults count only .eml files, so Other shows nothing and both of its files are skipped,
    // which leaves 2 tree items; the expected subjects differ only in the code page used to read
    // the same bytes.
    QTest::newRow("defaults") << false << QString() << std::size_t{2}
                              << "Skipped 2 files not named .eml in: %1/Other" << QString::fromUtf8("\u00cf\u00f0\u00e8\u00e2\u00e5\u00f2");
    // With every message file allowed, b.msg makes Other a third item and only notes.txt is
    // skipped.
    QTest::newRow("every message file, Cyrillic")
        << true << QStringLiteral("windows-1251") << std::size_t{3}
        << "Skipped 1 file that do not read as messages in: %1/Other" << QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442");
}

void TestOpenCommand::readChoicesReachTheTreeAndTheList()
{
    QFETCH(bool, allFiles);
    QFETCH(QString, codePage);
    QFETCH(std::size_t, treeItems);
    QFETCH(QString, skippedLine);
    QFETCH(QString, subject);
    const QString strMail = m_Folder->path() + QStringLiteral("/Mail");
    // Raw bytes with no charset header, so the chosen code page alone decides how the Subject is
    // read.
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/Inbox/a.eml"),
                          "From: a@example.org\r\nSubject: \xcf\xf0\xe8\xe2\xe5\xf2\r\n\r\nbody\r\n"));
    // A real message under a name that is not .eml, so it counts only when the all-files box is
    // checked.
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/Other/b.msg"), MakeTestMessage("b", "b@example.org", "")));
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/Other/notes.txt"), "just some notes\n"));

    // Capturing by reference works because the lambda runs inside the modal loop while this test's
    // locals are still alive.
    OpenFolder(strMail, [&](COrvaneFileSettingDlg& dialog) {
        dialog.GetAllFilesCheck()->setChecked(allFiles);
        // For the defaults row this looks up the entry with empty data, the one the dialog starts
        // on.
        const int nIndex = dialog.GetCodePageCombo()->findData(codePage);
        QVERIFY(nIndex >= 0);
        dialog.GetCodePageCombo()->setCurrentIndex(nIndex);
    });

    const CWindowState& state = m_pFrame->GetState();
    // The state's rule is AnyMessage exactly when the box was checked.
    QCOMPARE(state.GetMessageFileRule() == EMessageFileRule::AnyMessage, allFiles);
    QCOMPARE(state.GetAnsiCodePage(), codePage);
    CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    QCOMPARE(tree.GetItemCount(), treeItems);
    // On failure the whole log is printed, so a wrong count or path is visible.
    QVERIFY2(LogLines().contains(skippedLine.arg(strMail)), qPrintable(LogLines().join(QLatin1Char('\n'))));

    // Walks the root's children by text rather than relying on their order.
    CFolderTreeItem* pInbox = tree.GetChildItem(tree.GetRootItem());
    while (pInbox != nullptr && tree.GetItemText(pInbox) != "Inbox")
        pInbox = tree.GetNextSiblingItem(pInbox);
    QVERIFY(pInbox != nullptr);
    // Emits the tree's activation signal as a click on the label would, which starts listing
    // Inbox.
    emit m_pFrame->GetFileView()->GetTreeCtrl()->folderActivated(pInbox, EFolderTreeHit::OnLabel);
    // Listing is asynchronous, so the test waits up to 60 seconds for the frame to stop being busy
    // before reading rows.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
    // Inbox holds the single message a.eml, so its row is the first one.
    const CMessageRow* pRow = m_pFrame->GetView()->GetGrid()->GetModel().FindRow(0);
    QVERIFY(pRow != nullptr);
    QCOMPARE(QStringView(pRow->SubjectText).toString(), subject);
}

void TestOpenCommand::choicesAreRememberedForTheNextStart()
{
    const QString strMail = m_Folder->path() + QStringLiteral("/Mail");
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/a.eml"), MakeTestMessage("a", "x@example.org", "")));
    // Output options are set to chosen values so the check after loading shows they were saved as
    // well.
    m_pFrame->GetState().GetOutputOptions() = {strMail + QStringLiteral("/out/"), false, true, true};
    OpenFolder(strMail, [](COrvaneFileSettingDlg& dialog) {
        dialog.GetAllFilesCheck()->setChecked(true);
        dialog.GetCodePageCombo()->setCurrentIndex(dialog.GetCodePageCombo()->findData(QStringLiteral("koi8-r")));
    });

    // What the next start reads, into a state made afresh.
    CWindowState next;
    // Reads what the Open stored in QSettings, the same way the next start would.
    LoadWindowSettings(next);
    QCOMPARE(next.GetSourceFolderPath(), strMail);
    QCOMPARE(next.GetTempFolderPath(), m_Folder->path());
    QCOMPARE(next.GetMessageFileRule(), EMessageFileRule::AnyMessage);
    QCOMPARE(next.GetAnsiCodePage(), QStringLiteral("koi8-r"));
    // The read options' code page is built from the loaded label too, not just the string kept in
    // the state.
    QCOMPARE(next.GetReadOptions().AnsiCodePage.GetLabel(), std::string("koi8-r"));
    QVERIFY(next.GetOutputOptions() == m_pFrame->GetState().GetOutputOptions());
    // A dialog built on the loaded state must show the saved folder and choices.
    COrvaneFileSettingDlg dialog(*m_pFrame, next, m_pFrame->GetFileDialogService());
    QCOMPARE(dialog.GetSourceEdit()->text(), strMail);
    QVERIFY(dialog.GetAllFilesCheck()->isChecked());
    QCOMPARE(dialog.GetCodePageCombo()->currentData().toString(), QStringLiteral("koi8-r"));

    // A hand-edited settings file: an unknown code page and a gone temp folder are dropped.
    QSettings().setValue(QStringLiteral("Window/AnsiCodePage"), QStringLiteral("no-such-charset"));
    QSettings().setValue(QStringLiteral("Window/TempFolder"), m_Folder->path() + QStringLiteral("/gone"));
    CWindowState edited;
    LoadWindowSettings(edited);
    // A label that cannot be parsed is dropped, so reading falls back to no forced code page.
    QVERIFY(edited.GetAnsiCodePage().isEmpty());
    QVERIFY(edited.GetTempFolderPath().isEmpty());
    // Clears the stored settings so later tests start as on a first start.
    QSettings().clear();
}

void TestOpenCommand::dialogChecks_data()
{
    // Each row: what the source and temp choosers answer ("-": cancelled, "%1"
    // the test folder, "%1/x" a missing one), whether OK is pressed, then the boxes
    // shown, the edits afterwards and whether the dialog accepted.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("sourceEdit");
    QTest::addColumn<bool>("accepted");
    const QString strValid = QStringLiteral("Please select valid folder path.");
    const QString strNoSource = QStringLiteral("Please select valid folder path to continue the conversion process.");
    // Each cancelled chooser shows a box, and OK with an empty source shows a second kind of box
    // and does not accept.
    QTest::newRow("OK at once") << "-" << "-" << QStringList{strValid, strValid, strNoSource} << "" << false;
    QTest::newRow("missing source") << "%1/gone" << "%1" << QStringList{strValid, strNoSource} << "" << false;
    // A file given as temp is refused with a box, the temp edit keeps its start value, and the
    // dialog still accepts.
    QTest::newRow("file as temp folder") << "%1" << "%1/file.txt" << QStringList{strValid} << "%1" << true;
    QTest::newRow("both chosen") << "%1" << "%1" << QStringList{} << "%1" << true;
    // Leading, trailing and inner blanks are kept, not trimmed.
    QTest::newRow("folder with blanks kept as chosen") << "%1/ a b " << "%1" << QStringList{} << "%1/ a b " << true;
}

void TestOpenCommand::dialogChecks()
{
    QFETCH(QString, source);
    QFETCH(QString, temp);
    QFETCH(QStringList, boxes);
    QFETCH(QString, sourceEdit);
    QFETCH(bool, accepted);
    const QString strRoot = m_Folder->path();
    // Creates the blank-named folder and a plain file so those rows name existing paths.
    QVERIFY(QDir(strRoot).mkdir(QStringLiteral(" a b ")));
    QVERIFY(WriteTestFile(strRoot + QStringLiteral("/file.txt"), "x"));
    // A "-" becomes an empty answer, which the recorder treats as a cancelled chooser.
    for (const QString& strAnswer : {source, temp})
        m_Dialogs.m_FolderAnswers.push_back(strAnswer == QLatin1String("-") ? QString() : strAnswer.arg(strRoot));
    // Kept to show that a refused OK leaves the state's temp folder untouched.
    const QString strTempBefore = m_pFrame->GetState().GetTempFolderPath();

    COrvaneFileSettingDlg dialog(*m_pFrame, m_pFrame->GetState(), m_pFrame->GetFileDialogService());
    const QString strTempEditBefore = dialog.GetTempEdit()->text();
    // Slots are called directly, with no modal loop, so no timer is needed and result() is read
    // afterwards.
    dialog.OnBrowseSource();
    dialog.OnBrowseTemp();
    dialog.OnOk();

    QStringList shown;
    for (const CShownMessageBox& box : m_Boxes.m_Shown)
        shown.push_back(box.request.Text);
    QCOMPARE(shown, boxes);
    QCOMPARE(dialog.GetSourceEdit()->text(), sourceEdit.arg(strRoot));
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    // Each chooser is asked exactly once, even when its answer is cancelled or refused.
    QCOMPARE(m_Dialogs.m_FoldersAsked.size(), std::size_t{2});
    QCOMPARE(m_Dialogs.m_FoldersAsked[0].Title, QStringLiteral("Select folder to search eml file(s)"));
    // Only the temp chooser lets the user create a new folder.
    QVERIFY(!m_Dialogs.m_FoldersAsked[0].AllowNewFolder);
    QCOMPARE(m_Dialogs.m_FoldersAsked[1].Title, QStringLiteral("Select location to select eml file(s)."));
    QVERIFY(m_Dialogs.m_FoldersAsked[1].AllowNewFolder);
    // Only an accepted dialog copies its edits into the state.
    if (accepted) {
        QCOMPARE(m_pFrame->GetState().GetSourceFolderPath(), sourceEdit.arg(strRoot));
        QCOMPARE(m_pFrame->GetState().GetTempFolderPath(), dialog.GetTempEdit()->text());
    } else {
        QCOMPARE(m_pFrame->GetState().GetTempFolderPath(), strTempBefore);
    }
    // A cancelled or refused temp answer leaves the edit as the dialog started it.
    if (temp != QLatin1String("%1"))
        QCOMPARE(dialog.GetTempEdit()->text(), strTempEditBefore);
}

void TestOpenCommand::outsideFolderOpensAsOpenWould_data()
{
    QTest::addColumn<QString>("folder");  // %1: the test folder
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("box");     // empty: none
    QTest::newRow("a folder") << "%1/Mail" << false << QString();
    QTest::newRow("a file") << "%1/Mail/a.eml" << false << "Please select valid folder path.";
    QTest::newRow("missing") << "%1/gone" << false << "Please select valid folder path.";
    // While a job runs, even a valid folder is refused, with a box of its own.
    QTest::newRow("while a job runs") << "%1/Mail" << true
                                      << "Please stop the running process to continue the process.";
}

void TestOpenCommand::outsideFolderOpensAsOpenWould()
{
    QFETCH(QString, folder);
    QFETCH(bool, busy);
    QFETCH(QString, box);
    QVERIFY(WriteTestFile(m_Folder->path() + QStringLiteral("/Mail/a.eml"), MakeTestMessage("a", "x@example.org", "")));
    // notes.txt produces the one "Skipped" line checked below.
    QVERIFY(WriteTestFile(m_Folder->path() + QStringLiteral("/Mail/notes.txt"), "no message"));
    // A non-default code page shows that opening from outside keeps the earlier read choices.
    m_pFrame->GetState().SetAnsiCodePage(QStringLiteral("koi8-r"));
    if (busy)
        m_pFrame->GetRunGuard().SetProcessRunning(1);

    const bool bOpened = m_pFrame->OpenOutsideFolder(folder.arg(m_Folder->path()));
    // Reset right away so that a refused open does not leave a job marked as running for teardown.
    m_pFrame->GetRunGuard().SetProcessRunning(0);

    // The open succeeds exactly when no box is expected.
    QCOMPARE(bOpened, box.isEmpty());
    QStringList shown;
    for (const CShownMessageBox& shownBox : m_Boxes.m_Shown)
        shown.push_back(shownBox.request.Text);
    QCOMPARE(shown, box.isEmpty() ? QStringList{} : QStringList{box});
    const CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    // Mail has no subfolders, so a successful open shows one item and a refused open shows none.
    QCOMPARE(tree.GetItemCount(), std::size_t{bOpened ? 1u : 0u});
    if (!bOpened)
        return;
    QCOMPARE(m_pFrame->GetState().GetSourceFolderPath(), folder.arg(m_Folder->path()));
    QCOMPARE(m_pFrame->GetState().GetAnsiCodePage(), QStringLiteral("koi8-r"));  // the choices stay
    const QStringList lines = LogLines();
    // The log was empty before, so the first line belongs to this open.
    QCOMPARE(lines.front(), folder.arg(m_Folder->path()) + QStringLiteral(" folder is selected for conversion."));
    QVERIFY(lines.contains(QStringLiteral("Skipped 1 file not named .eml in: ") + folder.arg(m_Folder->path())));
    CWindowState next;
    // An outside open saves the source folder just as Open does.
    LoadWindowSettings(next);
    QCOMPARE(next.GetSourceFolderPath(), folder.arg(m_Folder->path()));
    QSettings().clear();
}

void TestOpenCommand::droppedFolderOpens_data()
{
    QTest::addColumn<QStringList>("dropped");  // %1: the test folder
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a folder") << QStringList{"%1/Mail"} << true;
    QTest::newRow("a file") << QStringList{"%1/Mail/a.eml"} << false;
    // More than one path is refused, even when every path is a folder.
    QTest::newRow("two folders") << QStringList{"%1/Mail", "%1"} << false;
}

void TestOpenCommand::droppedFolderOpens()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, accepted);
    QVERIFY(WriteTestFile(m_Folder->path() + QStringLiteral("/Mail/a.eml"), MakeTestMessage("a", "x@example.org", "")));
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& strPath : dropped)
        urls.push_back(QUrl::fromLocalFile(strPath.arg(m_Folder->path())));
    mime.setUrls(urls);
    const QPoint center = m_pFrame->rect().center();

    // Acceptance is decided on drag enter, so that event alone is checked against the row.
    QDragEnterEvent enter(center, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pFrame.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // The drop is sent even after a refused enter, and the tree count shows that nothing opens
    // then.
    QDropEvent drop(QPointF(center), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pFrame.get(), &drop);

    const CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    QCOMPARE(tree.GetItemCount(), std::size_t{accepted ? 1u : 0u});
    if (accepted)
        QCOMPARE(m_pFrame->GetState().GetSourceFolderPath(), dropped.front().arg(m_Folder->path()));
    // Refused drops are ignored quietly, with no box.
    QVERIFY(m_Boxes.m_Shown.empty());
    QSettings().clear();
}

void TestOpenCommand::timeStampIsEnglishWhateverTheLocale_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("stamp");
    // Hours are 12-hour and zero-padded, so 15:04:05 becomes 03-04-05-PM.
    QTest::newRow("afternoon") << QDateTime(QDate(2016, 7, 6), QTime(15, 4, 5)) << "Jul-06-2016(03-04-05-PM)";
    // Hour 0 is written as 12 with AM.
    QTest::newRow("March, just after midnight") << QDateTime(QDate(2021, 3, 1), QTime(0, 9, 59))
                                                << "Mar-01-2021(12-09-59-AM)";
    // Noon is 12 with PM, not 00.
    QTest::newRow("December noon") << QDateTime(QDate(1999, 12, 31), QTime(12, 0, 0)) << "Dec-31-1999(12-00-00-PM)";
}

void TestOpenCommand::timeStampIsEnglishWhateverTheLocale()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, stamp);
    // A copy of the current default, restored below.
    const QLocale previous;
    // German makes any localized month name or AM/PM marker show up as a mismatch.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString strMade = FormatRunTimeStamp(time);
    // Restored before comparing, because a failing QCOMPARE returns early and would leave German
    // in place.
    QLocale::setDefault(previous);
    QCOMPARE(strMade, stamp);
}

void TestOpenCommand::openStartsAfreshAndLogsThreeLines()
{
    const QString strMail = m_Folder->path() + QStringLiteral("/Mail");
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/Inbox/a.eml"), MakeTestMessage("a", "x@example.org", "")));
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/Sent/b.eml"), MakeTestMessage("b", "x@example.org", "")));
    // Something of the previous folder: a listed row and a workspace file.
    m_pFrame->GetView()->GetGrid()->GetModel().AppendRow(CMailRecord{});
    const QString strLeftOver = m_pFrame->GetState().GetWorkspacePath() + QStringLiteral("Tmp1.html");
    QVERIFY(WriteTestFile(strLeftOver, "x"));
    // Shows that Open appends to the log rather than clearing it.
    m_pFrame->SendLogLine(QStringLiteral("earlier"));
    // Set during Open so the stamp in the log line is checked for English too.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    OpenFolder(strMail);
    QLocale::setDefault(QLocale::c());

    QVERIFY(m_Boxes.m_Shown.empty());
    const QStringList lines = LogLines();
    // The earlier line plus exactly three lines from this Open.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("earlier"));
    QCOMPARE(lines[1], strMail + QStringLiteral(" folder is selected for conversion."));
    // Two spaces follow the period, and the hour runs from 01 to 12.
    const QRegularExpression stamp(QStringLiteral(
        "^Orvane EML file conversion process starts\\.  "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d\\d-\\d{4}\\((0\\d|1[0-2])-\\d\\d-\\d\\d-(AM|PM)\\)$"));
    QVERIFY2(stamp.match(lines[2]).hasMatch(), qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("Select folder to see list of eml items."));
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(), strMail);
    QCOMPARE(m_pFrame->GetState().GetSourceFolderPath(), strMail);
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    QCOMPARE(m_pFrame->GetView()->GetGrid()->GetRowCount(), 0);
    // The old workspace contents are removed when a folder is opened.
    QVERIFY(!QFileInfo::exists(strLeftOver));
    // The workspace lies under the chosen temp folder, which is the test folder here.
    QVERIFY(QFileInfo(m_pFrame->GetState().GetWorkspacePath()).absolutePath().startsWith(m_Folder->path()));
    const CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    // Mail, Inbox and Sent; the root shows the full path.
    QCOMPARE(tree.GetItemCount(), std::size_t{3});
    QCOMPARE(QString::fromStdString(tree.GetItemText(tree.GetRootItem())), strMail);

    // A second Open replaces the tree and appends three more lines.
    OpenFolder(strMail + QStringLiteral("/Inbox"));
    // Inbox has no subfolders, so the new tree has one item.
    QCOMPARE(tree.GetItemCount(), std::size_t{1});
    // 4 lines from the first Open plus 3 from this one.
    QCOMPARE(LogLines().size(), 7);
}

void TestOpenCommand::switchingTheTempFolderClearsTheOldWorkspace()
{
    const QString strMail = m_Folder->path() + QStringLiteral("/Mail");
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/a.eml"), MakeTestMessage("a", "x@example.org", "")));
    // A name with a space, placed apart from the temp folder that the Open will choose.
    const QString strOldTemp = m_Folder->path() + QStringLiteral("/old temp");
    QVERIFY(QDir().mkpath(strOldTemp));
    m_pFrame->GetState().SetTempFolderPath(strOldTemp);
    // The workspace is derived from the temp folder, so it lies under the old temp.
    const QString strOldWorkspace = m_pFrame->GetState().GetWorkspacePath();
    QVERIFY(strOldWorkspace.startsWith(strOldTemp));
    QVERIFY(WriteTestFile(strOldWorkspace + QStringLiteral("Tmp1.mht"), "a previewed message"));
    // The preview shows a file in the old workspace, which must go when the workspace does.
    m_pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->Navigate(strOldWorkspace + QStringLiteral("Tmp1.mht"));

    OpenFolder(strMail);  // temp folder: the test's own folder

    QCOMPARE(m_pFrame->GetState().GetTempFolderPath(), m_Folder->path());
    // The whole old workspace directory is removed, not just emptied.
    QVERIFY(!QFileInfo::exists(strOldWorkspace));
    // Nothing of the closed folder is shown any more.
    QVERIFY(m_pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->GetLocation().isEmpty());
}

void TestOpenCommand::cancelledOpenChangesNothing()
{
    m_pFrame->SendLogLine(QStringLiteral("earlier"));
    // After Cancel the dialog is hidden, so WhenDialogShows does not reject it a second time.
    WhenDialogShows([](COrvaneFileSettingDlg& dialog) { dialog.GetButton(COrvaneFileSettingDlg::kIdCancel)->click(); });
    m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_OPEN)->click();
    // No log lines, tree items or running count come from a cancelled Open.
    QCOMPARE(LogLines(), QStringList{QStringLiteral("earlier")});
    QCOMPARE(m_pFrame->GetFileView()->GetFolderTree().GetItemCount(), std::size_t{0});
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestOpenCommand::folderNotListedIsLoggedAsOneLine()
{
    // gone before the tree is filled, and named to forge a line of its own
    const QString strGone = m_Folder->path() + QStringLiteral("/gone\nSaving process completed.");
    // The log shows the newline as the two characters backslash and n, so the name stays on one
    // line.
    const QString strShown = m_Folder->path() + QStringLiteral("/gone\\nSaving process completed.");
    // Opens directly, with no dialog, so the missing folder is never checked by the choosers.
    m_pFrame->OpenSourceFolder(strGone);

    const QStringList lines = LogLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], strShown + QStringLiteral(" folder is selected for conversion."));
    QCOMPARE(lines[2], QStringLiteral("Could not read folder: ") + strShown);
    QCOMPARE(lines[3], QStringLiteral("Select folder to see list of eml items."));
}

ORVANE_APP_TEST_MAIN(TestOpenCommand)
#include "open_command_test.moc"
