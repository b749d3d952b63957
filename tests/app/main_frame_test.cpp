// The main window: the running flag and its refusals, Stop, the close request,
// messages from a worker thread, log entries and their lines, the Log command's file, the look setting and the
// status bar's progress bar.

#include "about_dlg.h"
#include "caption_bar.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "file_view.h"
#include "orvane_grid_ctrl.h"
#include "orvane_tarnwick_app.h"
#include "output_wnd.h"
#include "ribbon_bar.h"
#include "ribbon_status_bar.h"
#include "test_files.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <optional>
#include <thread>
#include <future>

namespace {

// Holds a worker alive until released: a stopped action that has not ended yet.
class CHeldWorker {
public:
    // The shared future is captured by value, so the worker can keep waiting on it after this
    // constructor returns. The worker ends only when m_Release is set.
    explicit CHeldWorker(CWorkerTracker& workers) : m_workers(workers)
    {
        QVERIFY(m_workers.Start([released = m_Release.get_future().share()] { released.wait(); }));
    }
    // Releases before waiting. In the other order WaitForWorker would never return, because the
    // worker ends only once it is released.
    ~CHeldWorker()
    {
        m_Release.set_value();
        m_workers.WaitForWorker();
    }

private:
    // The tracker must outlive this object, since the destructor waits on it.
    CWorkerTracker& m_workers;
    std::promise<void> m_Release;
};

// Writes each UTF-16 code unit low byte first, with no byte order mark. For example, u'A' (0x0041)
// gives 41 00, and a character beyond the Basic Multilingual Plane gives its two surrogate units.
QByteArray Utf16Le(const std::u16string& strText)
{
    QByteArray bytes;
    for (const char16_t nUnit : strText) {
        bytes.append(static_cast<char>(nUnit & 0xFF));
        bytes.append(static_cast<char>(nUnit >> 8));
    }
    return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// that follows.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

// init runs before each test case and cleanup after it. Every case works on a fresh frame in
// m_pFrame, built by MakeFrame over a new temporary folder.
class TestMainFrame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusesLongActionsWhileBusy_data();
    void refusesLongActionsWhileBusy();
    void runsLongActionsWhenIdle();
    void helpAndAboutWorkWhileRunning();
    void stopButtonFollowsTheFlag();
    void stopAsksBeforeClearingTheFlag_data();
    void stopAsksBeforeClearingTheFlag();
    void stopQuestionGoesWhenTheWorkEndsFirst_data();
    void stopQuestionGoesWhenTheWorkEndsFirst();
    void stopReachesOnlyTheJobThatRuns_data();
    void stopReachesOnlyTheJobThatRuns();
    void closeIsRefusedWhileBusy();
    void closeAnsweredNoKeepsEverything();
    void closeAnsweredYesClearsLogsAndEnds();
    void workerSendsArriveInOrderOnTheWindowThread();
    void windowThreadSendsAreHandledAtOnce();
    void logEntriesKeepTheirDataAndFormatTheirLines_data();
    void logEntriesKeepTheirDataAndFormatTheirLines();
    void queuedLogEntriesKeepTheirOrder();
    void logFollowsItsNewestLineUntilScrolledUp();
    void showOutputTabBringsItsTabForward();
    void logCommandWritesTheLogFile();
    void logCommandReportsFailures_data();
    void logCommandReportsFailures();
    void logCommandNeedsAnOpenedFolder();
    void applicationLookIsWrittenBack_data();
    void applicationLookIsWrittenBack();
    void progressBarRectangle_data();
    void progressBarRectangle();
    void activityTimerCreepsAndWraps();
    void ribbonButtonsNeverOverlap_data();
    void ribbonButtonsNeverOverlap();
    void narrowWindowKeepsItsPanesAndWidthGoesToSubject();
    void keysReachTheCommands();

private:
    void MakeFrame();
    // A source folder holding one message, filled into the tree; its root item.
    [[nodiscard]] CFolderTreeItem* FillOneFolder();
    // What a click does in the pane of eAction (FolderClick or RowClick, row nRowId).
    void ActivateInPane(EWindowAction eAction, int nRowId);
    [[nodiscard]] QStringList LogLines() const;

    // Held in an optional so init can create a new temporary folder for each case, and cleanup can
    // remove it after the frame is gone.
    std::optional<QTemporaryDir> m_Folder;
    // The frame's message boxes go through the service made from this. Tests read m_Shown and
    // queue answers in m_Answers.
    CRecordingMessageBoxes m_Boxes;
    CAnsweringFileDialogs m_Dialogs;
    std::unique_ptr<CMainFrame> m_pFrame;
    // Exit codes the frame hands to its process-end callback. They are collected here instead of
    // ending the test process.
    std::vector<int> m_EndedWith;
    // What the folder item counter returns. Tests set it above zero so Log finds an opened folder;
    // at zero Log asks for one.
    std::int64_t m_nFolderItems = 0;
};

// All recorders are reset before MakeFrame, so the new frame's services start empty and no box or
// answer leaks from an earlier case.
void TestMainFrame::init()
{
    m_Folder.emplace();
    m_Boxes = {};
    m_Dialogs = {};
    m_EndedWith.clear();
    m_nFolderItems = 0;
    MakeFrame();
}

// The dialog service and both callbacks are set only after Create succeeds. The counter lambda
// reads m_nFolderItems on each call, so a test can change it after the frame is built.
void TestMainFrame::MakeFrame()
{
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    m_pFrame->SetFileDialogService(m_Dialogs.MakeService());
    m_pFrame->SetProcessEnd([this](int nCode) { m_EndedWith.push_back(nCode); });
    m_pFrame->SetFolderItemCounter([this] { return m_nFolderItems; });
}

void TestMainFrame::cleanup()
{
    // Clears the flag, since some cases leave it at 1, so the frame is idle when it is destroyed.
    // The frame goes before the folder it uses.
    m_pFrame->GetRunGuard().SetProcessRunning(0);
    m_pFrame.reset();
    m_Folder.reset();
}

QStringList TestMainFrame::LogLines() const
{
    QStringList lines;
    for (const QString& strLine : m_pFrame->GetOutputWnd()->GetLogList()->GetLog().GetLines())
        lines.push_back(strLine);
    return lines;
}

// Writes one message to Mail/a.eml under the test folder and fills the tree from that folder. It
// returns nullptr if the file could not be written, which the caller's QVERIFY catches.
CFolderTreeItem* TestMainFrame::FillOneFolder()
{
    const QString strRoot = m_Folder->path() + QStringLiteral("/Mail");
    if (!WriteTestFile(strRoot + QStringLiteral("/a.eml"), MakeTestMessage("s", "f@x.org", "")))
        return nullptr;
    return m_pFrame->GetFileView()->FillFolderTree(QFile::encodeName(strRoot).toStdString());
}

// Emits the signal a click in that pane would emit. A folder click first needs a filled tree, and
// a row click passes nRowId.
void TestMainFrame::ActivateInPane(EWindowAction eAction, int nRowId)
{
    if (eAction == EWindowAction::FolderClick) {
        CFolderTreeItem* pItem = FillOneFolder();
        QVERIFY(pItem != nullptr);
        emit m_pFrame->GetFileView()->GetTreeCtrl()->folderActivated(pItem, EFolderTreeHit::OnLabel);
    } else {
        emit m_pFrame->GetView()->GetGrid()->rowActivated(nRowId);
    }
}

void TestMainFrame::refusesLongActionsWhileBusy_data()
{
    QTest::addColumn<int>("command");  // a ribbon command, or 0 for an activation in a pane
    QTest::addColumn<int>("action");   // an EWindowAction, or -1 for Log (refused by its own handler)
    QTest::addColumn<bool>("flagSet");  // else: flag clear, a stopped worker alive
    struct CRow {
        const char* pName;
        int nCommand;
        int nAction;
    };
    // Open, Save and Export come from ribbon buttons, and the two clicks come from the panes. Log
    // has no action handler and is refused inside its own command.
    const CRow rows[] = {
        {"Open", ID_RIBBON_OPEN, int(EWindowAction::Open)},
        {"Save", ID_RIBBON_SAVE, int(EWindowAction::Save)},
        {"Export", ID_RIBBON_EXPORT, int(EWindowAction::Export)},
        {"Log", ID_RIBBON_LOG, -1},
        {"folder click", 0, int(EWindowAction::FolderClick)},
        {"row click", 0, int(EWindowAction::RowClick)},
    };
    // Each action gets two rows, one busy by the flag and one by a stopped worker that is still
    // alive, twelve in all.
    for (const CRow& row : rows) {
        QTest::addRow("%s, flag set", row.pName) << row.nCommand << row.nAction << true;
        QTest::addRow("%s, stopped worker not ended", row.pName) << row.nCommand << row.nAction << false;
    }
}

void TestMainFrame::refusesLongActionsWhileBusy()
{
    QFETCH(int, command);
    QFETCH(int, action);
    QFETCH(bool, flagSet);
    // A non-zero count lets Log get past its need for an opened folder, so it is refused only for
    // being busy.
    m_nFolderItems = 3;
    int nRuns = 0;
    int nBeforeRefusal = 0;
    // Log's row has action -1, so no handler is set for it.
    if (action >= 0)
        m_pFrame->SetActionHandler(static_cast<EWindowAction>(action), [&] { ++nRuns; }, [&] { ++nBeforeRefusal; });

    // The optional destroys the held worker when the case ends, which releases the worker and
    // waits for it.
    std::optional<CHeldWorker> worker;
    if (flagSet)
        m_pFrame->GetRunGuard().SetProcessRunning(1);
    else
        worker.emplace(m_pFrame->GetRunGuard().GetWorkers());

    if (command != 0)
        m_pFrame->GetRibbonBar()->FindButton(command)->click();
    else
        ActivateInPane(static_cast<EWindowAction>(action), 0);

    // The action never runs, and exactly one information box with an OK button is shown.
    QCOMPARE(nRuns, 0);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    const CMessageBoxRequest& box = m_Boxes.m_Shown[0].request;
    // Once Stop is confirmed, Stop is greyed out: the box says what is left to wait for.
    QCOMPARE(box.Text, flagSet ? QStringLiteral("Please stop the running process to continue the process.")
                               : QStringLiteral("The stopped process is finishing; please wait."));
    QCOMPARE(box.Caption, QStringLiteral("Orvane EML to NSF Converter v2.0"));
    QCOMPARE(box.Icon, EMessageIcon::Information);
    QCOMPARE(box.Buttons, EMessageButtons::Ok);
    // The refusal leaves the flag as it was: still 1, or still 0 beside the living worker.
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), flagSet ? 1 : 0);
    QVERIFY(m_Dialogs.m_Asked.empty());
    // The before-refusal handler runs once for every action except Log, which has none.
    if (command != ID_RIBBON_LOG)
        QCOMPARE(nBeforeRefusal, 1);
}

void TestMainFrame::runsLongActionsWhenIdle()
{
    const EWindowAction actions[] = {EWindowAction::Open, EWindowAction::Save, EWindowAction::Export,
                                     EWindowAction::FolderClick, EWindowAction::RowClick};
    std::vector<EWindowAction> ran;
    // Each handler records its own action, so the comparison below checks both that each ran once
    // and the order they ran in.
    for (const EWindowAction eAction : actions)
        m_pFrame->SetActionHandler(eAction, [&ran, eAction] { ran.push_back(eAction); });
    for (const int nId : {ID_RIBBON_OPEN, ID_RIBBON_SAVE, ID_RIBBON_EXPORT})
        m_pFrame->GetRibbonBar()->FindButton(nId)->click();
    ActivateInPane(EWindowAction::FolderClick, 0);
    ActivateInPane(EWindowAction::RowClick, 7);
    QCOMPARE(ran, std::vector<EWindowAction>(std::begin(actions), std::end(actions)));
    QVERIFY(m_Boxes.m_Shown.empty());
}

void TestMainFrame::helpAndAboutWorkWhileRunning()
{
    // Help is not refused while the flag is set. The page set in the product config is opened
    // through the URL recorder.
    CUrlRecorder urls;
    CProductConfig config;
    config.HelpPage = QStringLiteral("https://help.example/eml2nsf");
    m_pFrame->SetProductConfig(config);
    m_pFrame->GetRunGuard().SetProcessRunning(1);

    m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_HELP)->click();
    QCOMPARE(urls.m_Opened, QList<QUrl>{QUrl(QStringLiteral("https://help.example/eml2nsf"))});

    bool bShown = false;
    // The zero timer is queued before the click. It fires while the About dialog is up, records
    // that it is visible and accepts it, so the click can return.
    QTimer::singleShot(0, m_pFrame.get(), [&] {
        bShown = m_pFrame->GetAboutDlg()->isVisible();
        m_pFrame->GetAboutDlg()->accept();
    });
    m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_ABOUT)->click();
    QVERIFY(bShown);
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 1);
    QVERIFY(m_Boxes.m_Shown.empty());
}

void TestMainFrame::stopButtonFollowsTheFlag()
{
    QToolButton* pStop = m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_STOP);
    QToolButton* pSearch = m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_SEARCH);
    QVERIFY(!pStop->isEnabled());
    // Search, like Open and Save, stays enabled: while work runs it is refused with a box.
    QVERIFY(pSearch->isVisibleTo(m_pFrame.get()) && pSearch->isEnabled());
    m_pFrame->GetRunGuard().SetProcessRunning(1);
    // The button state is checked after UpdateCommandUI, which brings it in line with the flag.
    m_pFrame->UpdateCommandUI();
    QVERIFY(pStop->isEnabled());
    QVERIFY(pSearch->isEnabled());
    m_pFrame->GetRunGuard().SetProcessRunning(0);
    m_pFrame->UpdateCommandUI();
    QVERIFY(!pStop->isEnabled());
}

void TestMainFrame::stopAsksBeforeClearingTheFlag_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("answer");  // EMessageResult
    QTest::addColumn<int>("flagAfter");
    QTest::addColumn<bool>("asked");
    QTest::newRow("running, Yes") << 1 << int(EMessageResult::Yes) << 0 << true;
    QTest::newRow("running, No") << 1 << int(EMessageResult::No) << 1 << true;
    QTest::newRow("idle") << 0 << int(EMessageResult::Yes) << 0 << false;
}

void TestMainFrame::stopAsksBeforeClearingTheFlag()
{
    QFETCH(int, flag);
    QFETCH(int, answer);
    QFETCH(int, flagAfter);
    QFETCH(bool, asked);
    // With the flag at 1, Stop asks a Yes/No question: Yes clears the flag and No keeps it. With
    // the flag at 0 nothing is asked. Afterwards the Stop button is enabled only if the flag is
    // still 1.
    m_pFrame->GetRunGuard().SetProcessRunning(flag);
    m_Boxes.m_Answers.push_back(static_cast<EMessageResult>(answer));
    m_pFrame->OnCommand(ID_RIBBON_STOP);
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), flagAfter);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{asked ? 1u : 0u});
    if (asked) {
        const CMessageBoxRequest& box = m_Boxes.m_Shown[0].request;
        QCOMPARE(box.Text, QStringLiteral("Are you sure to stop the running process?"));
        QCOMPARE(box.Buttons, EMessageButtons::YesNo);
        QCOMPARE(box.Icon, EMessageIcon::Information);
    }
    QCOMPARE(m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_STOP)->isEnabled(), flagAfter == 1);
}

void TestMainFrame::stopQuestionGoesWhenTheWorkEndsFirst_data()
{
    QTest::addColumn<bool>("workerBox");  // the work ends with a box of its own
    QTest::newRow("work ends with its box") << true;
    QTest::newRow("work ends quietly") << false;
}

void TestMainFrame::stopQuestionGoesWhenTheWorkEndsFirst()
{
    QFETCH(bool, workerBox);
    // The hook runs while the Stop question, matched by m_strHookText, is showing. Inside it the
    // work ends, and the frame must then close the question itself, so m_nClosed reaches 1.
    m_pFrame->GetRunGuard().SetProcessRunning(1);
    m_Boxes.m_Answers = {EMessageResult::Yes};
    m_Boxes.m_strHookText = QStringLiteral("Are you sure to stop the running process?");
    std::thread worker;
    m_Boxes.m_fnHook = [&] {
        // While the question is up, the work ends.
        if (workerBox) {
            // The worker's box is shown from another thread. QTRY_COMPARE keeps handling events
            // until the frame has shown it.
            worker = std::thread([this] {
                m_pFrame->ShowMessageBox(QStringLiteral("Total number of email items: 3"));
                m_pFrame->GetRunGuard().SetProcessRunning(0);
            });
            QTRY_COMPARE(m_Boxes.Count(QStringLiteral("Total number of email items: 3")), 1);
        } else {
            m_pFrame->GetRunGuard().SetProcessRunning(0);
        }
        QTRY_COMPARE(m_Boxes.m_nClosed, 1);
    };
    m_pFrame->OnCommand(ID_RIBBON_STOP);
    // A std::thread still joinable at destruction calls std::terminate. It is joined before the
    // checks, since the worker exists only in the row with its own box.
    if (worker.joinable())
        worker.join();
    QCOMPARE(m_Boxes.m_nClosed, 1);
    // Yes was answered to a question the frame had closed, so no stop request may stay behind for
    // a later job.
    QVERIFY(!m_pFrame->GetRunGuard().IsStopRequested());
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestMainFrame::stopReachesOnlyTheJobThatRuns_data()
{
    QTest::addColumn<bool>("nextJob");
    QTest::addColumn<bool>("workerStillEnding");
    QTest::newRow("stopped job, worker ended") << false << false;
    QTest::newRow("stopped job, worker still ending") << false << true;
    QTest::newRow("a new job after the stop") << true << false;
}

// A confirmed Stop stops the job that runs and clears the flag; the next job starts
// with a stop of its own, and nothing starts beside a worker still ending.
void TestMainFrame::stopReachesOnlyTheJobThatRuns()
{
    QFETCH(bool, nextJob);
    QFETCH(bool, workerStillEnding);
    CRunGuard guard;
    // BeginJob comes before the token is taken, so the token belongs to this job.
    guard.BeginJob();
    const std::stop_token stopped = guard.GetStopToken();
    guard.SetProcessRunning(1);
    std::optional<CHeldWorker> worker;
    if (workerStillEnding)
        worker.emplace(guard.GetWorkers());
    // Stop requests a stop on this job's token and clears the flag.
    guard.Stop();
    // A new job gets a fresh token and no standing stop request. The old token stays stopped.
    if (nextJob)
        guard.BeginJob();

    QVERIFY(stopped.stop_requested());
    QCOMPARE(guard.GetProcessRunning(), 0);
    QCOMPARE(guard.IsStopRequested(), !nextJob);
    QCOMPARE(guard.GetStopToken().stop_requested(), !nextJob);
    // After Stop the flag is 0, so IsBusy is true only for the held worker.
    QCOMPARE(guard.IsBusy(), workerStillEnding);
}

void TestMainFrame::closeIsRefusedWhileBusy()
{
    m_pFrame->GetRunGuard().SetProcessRunning(1);
    // While the flag is set, close() is refused with the first box.
    QVERIFY(!m_pFrame->close());
    {
        m_pFrame->GetRunGuard().SetProcessRunning(0);
        // The worker lives only inside this block, so it is released and waited for before the
        // checks. While it lives, OnCloseRequest is refused with the second box.
        const CHeldWorker worker(m_pFrame->GetRunGuard().GetWorkers());
        m_pFrame->OnCloseRequest();
    }
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{2});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, QStringLiteral("Please stop the running process to close the application."));
    QCOMPARE(m_Boxes.m_Shown[1].request.Text, QStringLiteral("The stopped process is finishing; please wait."));
    // Neither refusal ends the process or writes a log line.
    QVERIFY(m_EndedWith.empty());
    QVERIFY(LogLines().isEmpty());
}

void TestMainFrame::closeAnsweredNoKeepsEverything()
{
    const QString strFile = m_pFrame->GetState().GetWorkspacePath() + QStringLiteral("Tmp1.html");
    QFile file(strFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Answered No: the workspace file stays, nothing is logged and the process is not ended.
    m_Boxes.m_Answers.push_back(EMessageResult::No);
    QVERIFY(!m_pFrame->close());
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, QStringLiteral("Do you want to close the application?"));
    QCOMPARE(m_Boxes.m_Shown[0].request.Icon, EMessageIcon::Question);
    QVERIFY(QFileInfo::exists(strFile));
    QVERIFY(LogLines().isEmpty());
    QVERIFY(m_EndedWith.empty());
}

void TestMainFrame::closeAnsweredYesClearsLogsAndEnds()
{
    const QString strWorkspace = m_pFrame->GetState().GetWorkspacePath();
    QVERIFY(QDir(strWorkspace).mkpath(QStringLiteral("sub")));
    m_pFrame->SendLogLine(QStringLiteral("earlier line"));
    m_Boxes.m_Answers.push_back(EMessageResult::Yes);
    // Yes removes the workspace folder with its subfolder and logs a closing line after the
    // earlier one. It passes 0 to the process-end callback, but close() still returns false.
    QVERIFY(!m_pFrame->close());
    QVERIFY(!QFileInfo::exists(strWorkspace));
    QCOMPARE(LogLines(), (QStringList{QStringLiteral("earlier line"), QStringLiteral("Application has been closed.")}));
    QCOMPARE(m_EndedWith, std::vector<int>{0});
}

void TestMainFrame::workerSendsArriveInOrderOnTheWindowThread()
{
    // Each of the 200 rounds sends a caption, a log line and a preview page from the worker. A
    // send waits until its handler has run on the window thread, so the handler sees nWorkerAt
    // equal to the page's own number.
    constexpr int nSends = 200;
    m_Boxes.m_Answers.push_back(EMessageResult::Yes);
    std::atomic<EMessageResult> eWorkerAnswer{EMessageResult::No};
    // The worker says how far it got; a send that did not wait for its handler
    // would let the worker run ahead of the page the handler is showing.
    std::atomic<int> nWorkerAt{-1};
    std::vector<std::pair<QString, int>> shownPages;
    std::vector<QThread*> handlerThreads;
    m_pFrame->SetPreviewPageHandler([&](const QString& strPath) {
        shownPages.emplace_back(strPath, nWorkerAt.load());
        handlerThreads.push_back(QThread::currentThread());
    });
    // Each send blocks until the window thread has handled it, so WaitForWorker has to keep
    // handling the window's events while it waits.
    QVERIFY(m_pFrame->GetRunGuard().GetWorkers().Start([&] {
        CMainFrame& frame = *m_pFrame;
        for (int i = 0; i < nSends; ++i) {
            nWorkerAt = i;
            frame.SendCaptionText(QStringLiteral("caption %1").arg(i));
            frame.SendLogLine(QStringLiteral("line %1").arg(i));
            frame.SendPreviewLocation(QStringLiteral("/page/%1").arg(i));
        }
        eWorkerAnswer = frame.ShowMessageBox(QStringLiteral("worker asks"), EMessageIcon::Question,
                                             EMessageButtons::YesNo);
    }));
    m_pFrame->GetRunGuard().GetWorkers().WaitForWorker();

    QStringList expected;
    std::vector<std::pair<QString, int>> expectedPages;
    for (int i = 0; i < nSends; ++i) {
        expected.push_back(QStringLiteral("line %1").arg(i));
        expectedPages.emplace_back(QStringLiteral("/page/%1").arg(i), i);
    }
    QCOMPARE(LogLines(), expected);
    QCOMPARE(shownPages, expectedPages);
    // All 200 preview handler calls ran on the frame's thread.
    QCOMPARE(handlerThreads, std::vector<QThread*>(nSends, m_pFrame->thread()));
    // Only the last caption shows, from round 199.
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(), QStringLiteral("caption %1").arg(nSends - 1));
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    // The worker's question box was shown on the window thread, and its queued Yes reached the
    // worker.
    QCOMPARE(m_Boxes.m_Shown[0].pThread, m_pFrame->thread());
    QCOMPARE(eWorkerAnswer.load(), EMessageResult::Yes);
}

void TestMainFrame::windowThreadSendsAreHandledAtOnce()
{
    // On the window's thread there is nothing to wait for: the message is handled
    // before the send returns, with no event loop turn in between.
    m_pFrame->SendLogLine(QStringLiteral("first"));
    QCOMPARE(LogLines(), QStringList{QStringLiteral("first")});
    m_pFrame->SendCaptionText(QStringLiteral("/mail/Inbox"));
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(), QStringLiteral("/mail/Inbox"));
    QString strShown;
    m_pFrame->SetPreviewPageHandler([&](const QString& strPath) { strShown = strPath; });
    m_pFrame->SendPreviewLocation(QStringLiteral("/ws/Tmp1.html"));
    QCOMPARE(strShown, QStringLiteral("/ws/Tmp1.html"));
}

// A Text entry is written as it is, trailing spaces included. The run-start line takes its time
// from the entry, not from the clock. A line break in the database reason is shown as backslash-n,
// so the entry stays on one line.
void TestMainFrame::logEntriesKeepTheirDataAndFormatTheirLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<long long>("count");
    QTest::addColumn<QString>("line");
    QTest::newRow("text") << int(ELogEntryKind::Text) << QStringLiteral("as written  ") << 0LL
                          << QStringLiteral("as written  ");
    QTest::newRow("source folder") << int(ELogEntryKind::SourceFolderSelected) << QStringLiteral("/mail/a b") << 0LL
                                   << QStringLiteral("/mail/a b folder is selected for conversion.");
    QTest::newRow("run starts") << int(ELogEntryKind::ConversionStarts) << QString() << 0LL
                                << QStringLiteral("Orvane EML file conversion process starts.  Jul-06-2016(03-04-05-PM)");
    QTest::newRow("scanning") << int(ELogEntryKind::FolderScanning) << QStringLiteral("Inbox") << 0LL
                              << QStringLiteral("Please wait while Inbox folder is scanning....");
    QTest::newRow("scan total") << int(ELogEntryKind::ScanTotal) << QString() << 3LL
                                << QStringLiteral("Total number of email items: 3");
    QTest::newRow("database failure") << int(ELogEntryKind::DatabaseFailure) << QStringLiteral("cannot write /out\nx")
                                      << 0LL
                                      << QStringLiteral("The database could not be created or opened: cannot write /out\\nx");
}

void TestMainFrame::logEntriesKeepTheirDataAndFormatTheirLines()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(long long, count);
    QFETCH(QString, line);
    const QDateTime time(QDate(2016, 7, 6), QTime(15, 4, 5));
    // A fixed time makes the run-start line predictable.
    m_pFrame->SendLogEntry({static_cast<ELogEntryKind>(kind), time, text, count, {}});
    const CLogModel& log = m_pFrame->GetOutputWnd()->GetLogList()->GetLog();
    QCOMPARE(log.GetEntries().size(), std::size_t{1});
    QCOMPARE(int(log.GetEntries()[0].Kind), kind);
    QCOMPARE(log.GetEntries()[0].Time, time);
    // The model's display data and the log's lines both hold the formatted text.
    QCOMPARE(log.data(log.index(0)).toString(), line);
    QCOMPARE(LogLines(), QStringList{line});
}

// Queued entries are in the log at once and reach the views in one batch, before
// any entry appended after them.
void TestMainFrame::queuedLogEntriesKeepTheirOrder()
{
    CLogModel& log = m_pFrame->GetOutputWnd()->GetLogList()->GetLog();
    QSignalSpy inserted(&log, &QAbstractItemModel::rowsInserted);
    log.QueueEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("one")));
    log.QueueEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("two")));
    QCOMPARE(LogLines(), (QStringList{"one", "two"}));
    // The queued entries are already in GetLines, but the model has no rows for them yet.
    QCOMPARE(log.rowCount(), 0);
    // Appending first passes the two queued entries to the views as one insert of rows 0 to 1,
    // then inserts row 2, which makes two signals.
    log.AppendEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("three")));
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[0].at(1).toInt(), 0);
    QCOMPARE(inserted[0].at(2).toInt(), 1);
    QCOMPARE(log.data(log.index(2)).toString(), QStringLiteral("three"));

    // Left alone, the queue reaches the views on its own.
    log.QueueEntry(CLogEntry::Make(ELogEntryKind::Text, QStringLiteral("four")));
    QCOMPARE(log.rowCount(), 3);
    // QTRY_COMPARE handles events, so the queue reaches the views without any further call.
    QTRY_COMPARE(log.rowCount(), 4);
    QCOMPARE(log.data(log.index(3)).toString(), QStringLiteral("four"));
}

void TestMainFrame::logFollowsItsNewestLineUntilScrolledUp()
{
    COrvaneListCtrl list;
    list.resize(300, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScrollBar& bar = *list.verticalScrollBar();
    const auto append = [&](int nLines) {
        for (int i = 0; i < nLines; ++i)
            list.GetLog().AppendEntry(CLogEntry::Make(ELogEntryKind::Text, QString::number(i)));
        // Handling events lets the view take the new rows and move its scroll bar before the
        // checks.
        QCoreApplication::processEvents();
    };
    append(50);
    QVERIFY(bar.maximum() > 0);
    QCOMPARE(bar.value(), bar.maximum());
    // Scrolled up, the view stays where the user put it.
    bar.setValue(3);
    append(20);
    QCOMPARE(bar.value(), 3);
    QVERIFY(!list.IsFollowingNewLines());
    // Back at the end, it follows again.
    bar.setValue(bar.maximum());
    append(20);
    QCOMPARE(bar.value(), bar.maximum());
    QVERIFY(list.IsFollowingNewLines());
}

void TestMainFrame::showOutputTabBringsItsTabForward()
{
    QCOMPARE(m_pFrame->GetOutputWnd()->GetTabWnd()->currentIndex(), 0);
    QCOMPARE(m_pFrame->GetOutputWnd()->GetTabWnd()->tabText(0), QStringLiteral("Log Window"));
    QCOMPARE(m_pFrame->GetOutputWnd()->GetTabWnd()->tabText(1), QStringLiteral("File Viewer"));
    QCOMPARE(m_pFrame->GetOutputWnd()->GetFileViewer()->objectName(), QStringLiteral("Preview"));
    m_pFrame->ShowOutputTab(EOutputTab::Viewer);
    QCOMPARE(m_pFrame->GetOutputWnd()->GetTabWnd()->currentWidget(), m_pFrame->GetOutputWnd()->GetFileViewer());
    m_pFrame->ShowOutputTab(EOutputTab::Log);
    QCOMPARE(m_pFrame->GetOutputWnd()->GetTabWnd()->currentWidget(), m_pFrame->GetOutputWnd()->GetLogList());
}

void TestMainFrame::logCommandWritesTheLogFile()
{
    // The counter must be non-zero, or Log asks for a folder instead of a file name.
    m_nFolderItems = 1;
    const std::u16string lines[] = {u"/mail/Inbox folder is selected for conversion.", u"Grüße – 日本語 😀", u""};
    for (const std::u16string& strLine : lines) {
        m_pFrame->SendLogLine(QString::fromStdU16String(strLine));
    }
    m_Dialogs.m_strAnswer = m_Folder->filePath(QStringLiteral("first.txt"));
    m_pFrame->OnCommand(ID_RIBBON_LOG);

    QCOMPARE(m_Dialogs.m_Asked.size(), std::size_t{1});
    QCOMPARE(m_Dialogs.m_Asked[0].Filter, QStringLiteral("Text Files (*.TXT)"));
    QCOMPARE(m_Dialogs.m_Asked[0].DefaultSuffix, QStringLiteral("txt"));
    // The file is UTF-16LE with no byte order mark. A header line and a blank line come first,
    // then every log line, including the empty one, ending in CRLF. The emoji is written as a
    // surrogate pair.
    const QByteArray expected = Utf16Le(
        u"File generated by Orvane EML to NSF Converter software.\r\n\r\n"
        u"/mail/Inbox folder is selected for conversion.\r\n"
        u"Grüße – 日本語 😀\r\n"
        u"\r\n");
    QCOMPARE(ReadAll(m_Dialogs.m_strAnswer), expected);
    const QString strSaved = QStringLiteral("Log for EML to NSF Converter process has been saved.");
    QCOMPARE(LogLines().constLast(), strSaved);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, strSaved);
    // The command leaves the flag at 0.
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);

    // Saved again, over the same name: the saved-line is in this one.
    m_pFrame->OnCommand(ID_RIBBON_LOG);
    // The file holds the first content plus the one saved-line, not the content twice, so the
    // second save replaced the file rather than appending to it.
    QCOMPARE(ReadAll(m_Dialogs.m_strAnswer), expected + Utf16Le(u"Log for EML to NSF Converter process has been saved.\r\n"));
}

void TestMainFrame::logCommandReportsFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("messagePart");
    // An empty answer stands for a cancelled dialog. In the next row %1 is replaced by the test
    // folder, and the last row's device is refused as not a regular file.
    QTest::newRow("dialog cancelled") << QString() << QStringLiteral("No file name was chosen");
    QTest::newRow("folder missing") << QStringLiteral("%1/missing/log.txt") << QStringLiteral("could not be created");
    QTest::newRow("device") << QStringLiteral("/dev/full") << QStringLiteral("not a regular file");
}

void TestMainFrame::logCommandReportsFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, messagePart);
    m_nFolderItems = 1;
    m_pFrame->SendLogLine(QStringLiteral("a line"));
    m_Dialogs.m_strAnswer = path.contains(QLatin1String("%1")) ? path.arg(m_Folder->path()) : path;

    m_pFrame->OnCommand(ID_RIBBON_LOG);

    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    const QString strText = m_Boxes.m_Shown[0].request.Text;
    QVERIFY2(strText.contains(messagePart), qPrintable(strText));
    QVERIFY(!strText.contains(QLatin1String("has been saved")));
    // A failed save adds no line to the log.
    QCOMPARE(LogLines(), QStringList{QStringLiteral("a line")});
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestMainFrame::logCommandNeedsAnOpenedFolder()
{
    // With the counter at 0, Log shows a box and asks for no file name.
    m_pFrame->SendLogLine(QStringLiteral("a line"));
    m_pFrame->OnCommand(ID_RIBBON_LOG);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, QStringLiteral("Please select EML file to recover data."));
    QVERIFY(m_Dialogs.m_Asked.empty());
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

void TestMainFrame::applicationLookIsWrittenBack_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("written");
    // A stored number is kept and written back even when it is no known look. A missing or
    // non-numeric value falls back to 215.
    QTest::newRow("nothing stored") << QVariant() << 215;
    QTest::newRow("another look") << QVariant(212) << 212;
    QTest::newRow("a value of no look") << QVariant(77) << 77;
    QTest::newRow("not a number") << QVariant(QStringLiteral("blue")) << 215;
}

void TestMainFrame::applicationLookIsWrittenBack()
{
    QFETCH(QVariant, stored);
    QFETCH(int, written);
    // The frame is destroyed before the settings change, so the new frame reads them when it is
    // built. The QSettings object goes out of scope first, which writes its changes.
    m_pFrame.reset();
    {
        QSettings settings;
        settings.remove(QStringLiteral("ApplicationLook"));
        if (stored.isValid())
            settings.setValue(QStringLiteral("ApplicationLook"), stored);
    }
    MakeFrame();
    QCOMPARE(m_pFrame->GetAppLook(), written);
    QSettings settings;
    QCOMPARE(settings.organizationName(), QStringLiteral("OrvaneEMLtoNSFconvFullv2.0"));
    QCOMPARE(settings.applicationName(), QStringLiteral("Orvane EML to NSF Converter"));
    QCOMPARE(settings.value(QStringLiteral("ApplicationLook")).toInt(), written);
}

void TestMainFrame::progressBarRectangle_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("expected");
    // A width of 1200 gives a bar 700 wide at x 250. At 500 and at 420 the width is 0, never
    // negative.
    QTest::newRow("wide") << 1200 << QRect(QPoint(250, 3), QSize(700, 17));
    QTest::newRow("exactly 500") << 500 << QRect(QPoint(250, 3), QSize(0, 17));
    QTest::newRow("narrower than 500") << 420 << QRect(QPoint(250, 3), QSize(0, 17));
}

void TestMainFrame::progressBarRectangle()
{
    QFETCH(int, width);
    QFETCH(QRect, expected);
    QCOMPARE(CRibbonStatusBarCls::ProgressRect(width), expected);
    // And the bar is put there whenever the status bar changes its size.
    m_pFrame->resize(width + 400, 600);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    const CRibbonStatusBarCls* pStatusBar = m_pFrame->GetStatusBar();
    // Compared against the status bar's actual width, since the frame's layout decides it rather
    // than the requested width.
    QCOMPARE(pStatusBar->GetProgressBar()->geometry(), CRibbonStatusBarCls::ProgressRect(pStatusBar->width()));
}

void TestMainFrame::activityTimerCreepsAndWraps()
{
    QProgressBar* pBar = m_pFrame->GetStatusBar()->GetProgressBar();
    // The bar starts hidden. Each tick adds one, a tick at the maximum wraps to 0, and
    // QProgressBar::reset sets the value to minimum minus one, -1, which the tick leaves alone.
    QVERIFY(!pBar->isVisible());
    m_pFrame->SetProgressRange(0, 1000);
    m_pFrame->SetProgressPos(5);
    m_pFrame->OnActivityTimer();
    QCOMPARE(m_pFrame->GetProgressPos(), 6);
    m_pFrame->SetProgressPos(1000);
    m_pFrame->OnActivityTimer();
    QCOMPARE(m_pFrame->GetProgressPos(), 0);
    pBar->reset();  // a position below 0 stops the creeping
    m_pFrame->OnActivityTimer();
    QCOMPARE(m_pFrame->GetProgressPos(), -1);
}

void TestMainFrame::ribbonButtonsNeverOverlap_data()
{
    QTest::addColumn<int>("width");
    for (const int nWidth : {306, 520, 800, 1600})
        QTest::addRow("%d pixels", nWidth) << nWidth;
}

void TestMainFrame::ribbonButtonsNeverOverlap()
{
    QFETCH(int, width);
    m_pFrame->resize(width, 397);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    QCoreApplication::processEvents();
    const CRibbonBarCls* pRibbon = m_pFrame->GetRibbonBar();
    std::vector<QRect> buttons;
    for (const CRibbonPanel* pPanel : pRibbon->GetPanels())
        for (const QToolButton* pButton : pPanel->GetButtons()) {
            // Each keeps the size its image and text need.
            QVERIFY2(pButton->width() >= pButton->minimumSizeHint().width(), qPrintable(pButton->text()));
            // Each button's rectangle is mapped into ribbon coordinates, so buttons from different
            // panels can be compared pairwise.
            buttons.push_back(QRect(pButton->mapTo(pRibbon, QPoint(0, 0)), pButton->size()));
        }
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            QVERIFY2(!buttons[i].intersects(buttons[j]), qPrintable(QStringLiteral("buttons %1 and %2").arg(i).arg(j)));
    // The buttons stay below the tab row and off the application button.
    const QRect appButton = pRibbon->GetApplicationButton()->geometry();
    for (const QRect& button : buttons)
        QVERIFY(!button.intersects(appButton) || button.left() >= appButton.right());
}

void TestMainFrame::narrowWindowKeepsItsPanesAndWidthGoesToSubject()
{
    m_pFrame->resize(300, 200);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    // A 300 by 200 request is not honoured in full: the frame stays at least 700 wide, and the
    // file view stays at least 150 wide.
    QVERIFY(m_pFrame->width() >= 700);
    QVERIFY(m_pFrame->GetFileView()->width() >= 150);
    COrvaneGridCtrl& grid = *m_pFrame->GetView()->GetGrid();
    const int nDate = grid.GetHeader()->sectionSize(CMessageListModel::kDateTime);
    m_pFrame->resize(m_pFrame->width() + 400, 700);
    QTRY_COMPARE(grid.GetHeader()->length(), grid.viewport()->width());  // the columns fill the grid
    const int nSubject = grid.GetHeader()->sectionSize(CMessageListModel::kSubject);
    // Wider still: Subject takes the extra width, Date keeps its own.
    m_pFrame->resize(m_pFrame->width() + 300, 700);
    // Of the extra 300 pixels, all go to the Subject column, while the date column keeps the size
    // it had in the narrow window.
    QTRY_COMPARE(grid.GetHeader()->sectionSize(CMessageListModel::kSubject), nSubject + 300);
    QCOMPARE(grid.GetHeader()->sectionSize(CMessageListModel::kDateTime), nDate);
    QVERIFY(m_pFrame->GetFileView()->width() >= 150);
}

ORVANE_APP_TEST_MAIN(TestMainFrame)
#include "main_frame_test.moc"

// A shortcut presses its command (named in its tooltip), Tab reaches the commands,
// and a greyed-out command ignores its keys as it ignores the mouse.
void TestMainFrame::keysReachTheCommands()
{
    // Each handler records its command, so the order of shortcuts can be checked against the order
    // they ran in.
    std::vector<int> ran;
    m_pFrame->SetActionHandler(EWindowAction::Open, [&ran] { ran.push_back(ID_RIBBON_OPEN); });
    m_pFrame->SetActionHandler(EWindowAction::Search, [&ran] { ran.push_back(ID_RIBBON_SEARCH); });
    m_pFrame->SetActionHandler(EWindowAction::Export, [&ran] { ran.push_back(ID_RIBBON_EXPORT); });
    m_pFrame->show();
    m_pFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pFrame.get()));

    QTest::keyClick(m_pFrame.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(m_pFrame.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(m_pFrame.get(), Qt::Key_E, Qt::ControlModifier);
    // Ctrl+O, Ctrl+F and Ctrl+E run Open, Search and Export in that order. Escape maps to Stop,
    // which is greyed out, so no box or dialog appears.
    QTest::keyClick(m_pFrame.get(), Qt::Key_Escape);  // Stop is greyed out: nothing asks
    QCOMPARE(ran, (std::vector<int>{ID_RIBBON_OPEN, ID_RIBBON_SEARCH, ID_RIBBON_EXPORT}));
    QVERIFY(m_Dialogs.m_Asked.empty());
    QVERIFY(m_Boxes.m_Shown.empty());
    QCOMPARE(m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_OPEN)->toolTip(),
             QStringLiteral("Select EML file to recover. (Ctrl+O)"));
    QCOMPARE(m_pFrame->GetRibbonBar()->FindButton(ID_RIBBON_STOP)->toolTip(),
             QStringLiteral("Stop the process. (Esc, Ctrl+.)"));

    m_pFrame->GetView()->GetGrid()->setFocus();
    QWidget* pFocus = nullptr;
    // Starting from the grid, Tab is pressed up to 30 times until the focus lands on a widget
    // marked with the ribbonButton property. The bound keeps the case from looping forever.
    for (int i = 0; i < 30 && !(pFocus != nullptr && pFocus->property("ribbonButton").toBool()); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        pFocus = QApplication::focusWidget();
    }
    QVERIFY(pFocus != nullptr && pFocus->property("ribbonButton").toBool());
    QVERIFY(pFocus->hasFocus());
    // Tab reaches the first command, Open, and the space key presses it.
    QCOMPARE(pFocus->property("commandId").toInt(), ID_RIBBON_OPEN);
    // Space presses the focused Open button, which adds a fourth entry.
    QTest::keyClick(pFocus, Qt::Key_Space);
    QCOMPARE(ran, (std::vector<int>{ID_RIBBON_OPEN, ID_RIBBON_SEARCH, ID_RIBBON_EXPORT, ID_RIBBON_OPEN}));
}
