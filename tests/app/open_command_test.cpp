// The Open command and its source folder dialog: the dialog's checks and folder
// choosers, the fresh start on a chosen folder (tree, list, caption, workspace) and
// its three log lines with the English time stamp.

#include "caption_bar.h"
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
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

namespace {

// Runs fn on the dialog once the modal dialog is up.
void WhenDialogShows(const std::function<void(COrvaneFileSettingDlg&)>& fn)
{
    QTimer::singleShot(0, [fn] {
        auto* pDialog = qobject_cast<COrvaneFileSettingDlg*>(QApplication::activeModalWidget());
        QVERIFY(pDialog != nullptr);
        fn(*pDialog);
        if (pDialog->isVisible())
            pDialog->reject();
    });
}

}  // namespace

class TestOpenCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogStartsWithTheSystemTempFolder();
    void dialogChecks_data();
    void dialogChecks();
    void timeStampIsEnglishWhateverTheLocale_data();
    void timeStampIsEnglishWhateverTheLocale();
    void openStartsAfreshAndLogsThreeLines();
    void cancelledOpenChangesNothing();
    void switchingTheTempFolderClearsTheOldWorkspace();
    void folderNotListedIsLoggedAsOneLine();

private:
    [[nodiscard]] QStringList LogLines() const;
    void OpenFolder(const QString& strFolder);

    std::optional<QTemporaryDir> m_Folder;
    CRecordingMessageBoxes m_Boxes;
    CAnsweringFileDialogs m_Dialogs;
    std::unique_ptr<CMainFrame> m_pFrame;
};

void TestOpenCommand::init()
{
    m_Folder.emplace();
    m_Boxes = {};
    m_Dialogs = {};
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    m_pFrame->SetFileDialogService(m_Dialogs.MakeService());
}

void TestOpenCommand::cleanup()
{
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

void TestOpenCommand::OpenFolder(const QString& strFolder)
{
    m_Dialogs.m_FolderAnswers = {strFolder, m_Folder->path()};
    WhenDialogShows([](COrvaneFileSettingDlg& dialog) {
        dialog.GetButton(COrvaneFileSettingDlg::kIdSourceBrowse)->click();
        dialog.GetButton(COrvaneFileSettingDlg::kIdTempBrowse)->click();
        dialog.GetButton(COrvaneFileSettingDlg::kIdOk)->click();
    });
    m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_OPEN)->click();
}

void TestOpenCommand::dialogStartsWithTheSystemTempFolder()
{
    COrvaneFileSettingDlg dialog(*m_pFrame, m_pFrame->GetState(), m_pFrame->GetFileDialogService());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Corrupted EML file"));
    QVERIFY(dialog.GetSourceEdit()->text().isEmpty());
    QCOMPARE(QFileInfo(dialog.GetTempEdit()->text()).canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
    QVERIFY(dialog.GetSourceEdit()->isReadOnly() && dialog.GetTempEdit()->isReadOnly());
    QVERIFY(dialog.GetButton(COrvaneFileSettingDlg::kIdOk)->isDefault());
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
    QTest::newRow("OK at once") << "-" << "-" << QStringList{strValid, strValid, strNoSource} << "" << false;
    QTest::newRow("missing source") << "%1/gone" << "%1" << QStringList{strValid, strNoSource} << "" << false;
    QTest::newRow("file as temp folder") << "%1" << "%1/file.txt" << QStringList{strValid} << "%1" << true;
    QTest::newRow("both chosen") << "%1" << "%1" << QStringList{} << "%1" << true;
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
    QVERIFY(QDir(strRoot).mkdir(QStringLiteral(" a b ")));
    QVERIFY(WriteTestFile(strRoot + QStringLiteral("/file.txt"), "x"));
    for (const QString& strAnswer : {source, temp})
        m_Dialogs.m_FolderAnswers.push_back(strAnswer == QLatin1String("-") ? QString() : strAnswer.arg(strRoot));
    const QString strTempBefore = m_pFrame->GetState().GetTempFolderPath();

    COrvaneFileSettingDlg dialog(*m_pFrame, m_pFrame->GetState(), m_pFrame->GetFileDialogService());
    const QString strTempEditBefore = dialog.GetTempEdit()->text();
    dialog.OnBrowseSource();
    dialog.OnBrowseTemp();
    dialog.OnOk();

    QStringList shown;
    for (const CShownMessageBox& box : m_Boxes.m_Shown)
        shown.push_back(box.request.Text);
    QCOMPARE(shown, boxes);
    QCOMPARE(dialog.GetSourceEdit()->text(), sourceEdit.arg(strRoot));
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(m_Dialogs.m_FoldersAsked.size(), std::size_t{2});
    QCOMPARE(m_Dialogs.m_FoldersAsked[0].Title, QStringLiteral("Select folder to search eml file(s)"));
    QVERIFY(!m_Dialogs.m_FoldersAsked[0].AllowNewFolder);
    QCOMPARE(m_Dialogs.m_FoldersAsked[1].Title, QStringLiteral("Select location to select eml file(s)."));
    QVERIFY(m_Dialogs.m_FoldersAsked[1].AllowNewFolder);
    if (accepted) {
        QCOMPARE(m_pFrame->GetState().GetSourceFolderPath(), sourceEdit.arg(strRoot));
        QCOMPARE(m_pFrame->GetState().GetTempFolderPath(), dialog.GetTempEdit()->text());
    } else {
        QCOMPARE(m_pFrame->GetState().GetTempFolderPath(), strTempBefore);
    }
    if (temp != QLatin1String("%1"))
        QCOMPARE(dialog.GetTempEdit()->text(), strTempEditBefore);
}

void TestOpenCommand::timeStampIsEnglishWhateverTheLocale_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("afternoon") << QDateTime(QDate(2016, 7, 6), QTime(15, 4, 5)) << "Jul-06-2016(03-04-05-PM)";
    QTest::newRow("March, just after midnight") << QDateTime(QDate(2021, 3, 1), QTime(0, 9, 59))
                                                << "Mar-01-2021(12-09-59-AM)";
    QTest::newRow("December noon") << QDateTime(QDate(1999, 12, 31), QTime(12, 0, 0)) << "Dec-31-1999(12-00-00-PM)";
}

void TestOpenCommand::timeStampIsEnglishWhateverTheLocale()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, stamp);
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString strMade = FormatRunTimeStamp(time);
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
    m_pFrame->SendLogLine(QStringLiteral("earlier"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    OpenFolder(strMail);
    QLocale::setDefault(QLocale::c());

    QVERIFY(m_Boxes.m_Shown.empty());
    const QStringList lines = LogLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("earlier"));
    QCOMPARE(lines[1], strMail + QStringLiteral(" folder is selected for conversion."));
    const QRegularExpression stamp(QStringLiteral(
        "^Orvane EML file conversion process starts\\.  "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d\\d-\\d{4}\\((0\\d|1[0-2])-\\d\\d-\\d\\d-(AM|PM)\\)$"));
    QVERIFY2(stamp.match(lines[2]).hasMatch(), qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("Select folder to see list of eml items."));
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(), strMail);
    QCOMPARE(m_pFrame->GetState().GetSourceFolderPath(), strMail);
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    QCOMPARE(m_pFrame->GetView()->GetGrid()->GetRowCount(), 0);
    QVERIFY(!QFileInfo::exists(strLeftOver));
    QVERIFY(QFileInfo(m_pFrame->GetState().GetWorkspacePath()).absolutePath().startsWith(m_Folder->path()));
    const CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    QCOMPARE(tree.GetItemCount(), std::size_t{3});
    QCOMPARE(QString::fromStdString(tree.GetItemText(tree.GetRootItem())), strMail);

    // A second Open replaces the tree and appends three more lines.
    OpenFolder(strMail + QStringLiteral("/Inbox"));
    QCOMPARE(tree.GetItemCount(), std::size_t{1});
    QCOMPARE(LogLines().size(), 7);
}

void TestOpenCommand::switchingTheTempFolderClearsTheOldWorkspace()
{
    const QString strMail = m_Folder->path() + QStringLiteral("/Mail");
    QVERIFY(WriteTestFile(strMail + QStringLiteral("/a.eml"), MakeTestMessage("a", "x@example.org", "")));
    const QString strOldTemp = m_Folder->path() + QStringLiteral("/old temp");
    QVERIFY(QDir().mkpath(strOldTemp));
    m_pFrame->GetState().SetTempFolderPath(strOldTemp);
    const QString strOldWorkspace = m_pFrame->GetState().GetWorkspacePath();
    QVERIFY(strOldWorkspace.startsWith(strOldTemp));
    QVERIFY(WriteTestFile(strOldWorkspace + QStringLiteral("Tmp1.mht"), "a previewed message"));
    m_pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->Navigate(strOldWorkspace + QStringLiteral("Tmp1.mht"));

    OpenFolder(strMail);  // temp folder: the test's own folder

    QCOMPARE(m_pFrame->GetState().GetTempFolderPath(), m_Folder->path());
    QVERIFY(!QFileInfo::exists(strOldWorkspace));
    // Nothing of the closed folder is shown any more.
    QVERIFY(m_pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->GetLocation().isEmpty());
}

void TestOpenCommand::cancelledOpenChangesNothing()
{
    m_pFrame->SendLogLine(QStringLiteral("earlier"));
    WhenDialogShows([](COrvaneFileSettingDlg& dialog) { dialog.GetButton(COrvaneFileSettingDlg::kIdCancel)->click(); });
    m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_OPEN)->click();
    QCOMPARE(LogLines(), QStringList{QStringLiteral("earlier")});
    QCOMPARE(m_pFrame->GetFileView()->GetFolderTree().GetItemCount(), std::size_t{0});
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestOpenCommand::folderNotListedIsLoggedAsOneLine()
{
    // gone before the tree is filled, and named to forge a line of its own
    const QString strGone = m_Folder->path() + QStringLiteral("/gone\nSaving process completed.");
    const QString strShown = m_Folder->path() + QStringLiteral("/gone\\nSaving process completed.");
    m_pFrame->OpenSourceFolder(strGone);

    const QStringList lines = LogLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], strShown + QStringLiteral(" folder is selected for conversion."));
    QCOMPARE(lines[2], QStringLiteral("Could not read folder: ") + strShown);
    QCOMPARE(lines[3], QStringLiteral("Select folder to see list of eml items."));
}

ORVANE_APP_TEST_MAIN(TestOpenCommand)
#include "open_command_test.moc"
