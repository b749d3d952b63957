/*
 * Builds and runs the main window: the ribbon and caption bar on top, a fixed left folder pane,
 * the output pane at the bottom, the message view in the centre, and a status bar with a progress
 * bar. Ribbon commands arrive at OnCommand. Open, Save, Export and Search go through RunAction,
 * which refuses them while m_runGuard is busy and lets a handler set by SetActionHandler replace
 * the frame's own work. The methods that change what the window shows hand their work to
 * RunOnWindowThread. A Stop question that is still up is closed when the work ends. A confirmed
 * close clears the workspace and ends the process through m_fnProcessEnd instead of closing the
 * window.
 */
#include "main_frame.h"

#include "about_dlg.h"
#include "file_view.h"
#include "folder_tree_model.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "orvane_tarnwick_view.h"
#include "app_style.h"
#include "caption_bar.h"
#include "folder_drop.h"
#include "folder_scan_job.h"
#include "preview_job.h"
#include "log_file.h"
#include "log_list.h"
#include "orvane_tarnwick_app.h"
#include "output_wnd.h"
#include "ribbon_bar.h"
#include "ribbon_status_bar.h"
#include "conversion_job.h"
#include "search_job.h"

#include "notes/mail_converter.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressBar>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

// These are the smallest sizes of the window, the folder pane, the bottom pane and the central
// view, applied at the end of Create.
constexpr int kMinWindowWidth = 760;
constexpr int kMinWindowHeight = 520;
constexpr int kMinFolderPaneWidth = 160;
constexpr int kMinBottomPaneHeight = 120;
constexpr int kMinViewWidth = 320;
constexpr int kMinViewHeight = 120;

// This is the QSettings key of the look id: the constructor reads it and OnApplicationLook writes
// it.
const QString kStrApplicationLookKey = QStringLiteral("ApplicationLook");
const QString kStrLogSaved = QStringLiteral("Log for EML to NSF Converter process has been saved.");

COrvaneTarnwickApp& App()
{
    return *COrvaneTarnwickApp::Get();
}

// FillRibbon adds these to the main panel in this order; pressing one sends its id to OnCommand
// through CommandIssued.
const CRibbonButtonInfo kMainPanelButtons[] = {
    {ID_RIBBON_OPEN, QStringLiteral("Open"), QStringLiteral("Select EML file to recover."), 0, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
    {ID_RIBBON_STOP, QStringLiteral("Stop"), QStringLiteral("Stop the process."), 1,
     {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Period)}},
    {ID_RIBBON_SAVE, QStringLiteral("Save"), QStringLiteral("Select folders to save data."), 2, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
    {ID_RIBBON_SEARCH, QStringLiteral("Search"), QStringLiteral("Search messages."), 3, {QKeySequence(Qt::CTRL | Qt::Key_F)}},
    {ID_RIBBON_EXPORT, QStringLiteral("Export"), QStringLiteral("Save list data to HTML file.."), 4,
     {QKeySequence(Qt::CTRL | Qt::Key_E)}},
    {ID_RIBBON_LOG, QStringLiteral("Log"), QStringLiteral("Save log file for the recovery process."), 5,
     {QKeySequence(Qt::CTRL | Qt::Key_L)}},
};
const CRibbonButtonInfo kAboutPanelButtons[] = {
    {ID_RIBBON_HELP, QStringLiteral("Help"), QStringLiteral("Help for EML to NSF Converter."), 8, {QKeySequence(Qt::Key_F1)}},
    {ID_RIBBON_ABOUT, QStringLiteral("About"), QStringLiteral("About EML to NSF Converter."), 9, {}},
};

}  // namespace

// A null message box service is replaced by the default one, so m_pMessageBox is never null. The
// default process end is ::_exit, which runs no destructors or exit handlers.
CMainFrame::CMainFrame(std::unique_ptr<CMessageBoxService> pMessageBox, QString strTempFolder)
    : m_pMessageBox(pMessageBox ? std::move(pMessageBox) : std::make_unique<CMessageBoxService>()),
      m_pFileDialog(std::make_unique<CFileDialogService>()),
      m_fnOpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      m_pMailConverter(std::make_unique<CMailConverter>()),
      m_productConfig(CProductConfig::LoadInstalled()),
      m_fnProcessEnd([](int nExitCode) { ::_exit(nExitCode); }),
      m_state(std::move(strTempFolder))
{
    bool bIsNumber = false;
    // A stored value that is not a number gives ID_VIEW_APPLOOK_DEFAULT, as does no stored value
    // at all.
    const int nLook = QSettings().value(kStrApplicationLookKey, ID_VIEW_APPLOOK_DEFAULT).toInt(&bIsNumber);
    m_nAppLook = bIsNumber ? nLook : ID_VIEW_APPLOOK_DEFAULT;

    setObjectName(QStringLiteral("MainFrame"));
    // The caption is the application title alone, never a document name.
    setWindowTitle(kStrAppTitle);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_timerActivity.setInterval(kActivityTimerPeriodMs);
    connect(&m_timerActivity, &QTimer::timeout, this, &CMainFrame::OnActivityTimer);
    // The Stop button's state is polled every 100 ms because the running flag also changes on
    // paths that issue no command.
    m_timerCommandUi.setInterval(100);
    connect(&m_timerCommandUi, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
}

CMainFrame::~CMainFrame()
{
    // Waits for any worker before the workspace is cleared, so the workspace is not removed under
    // a worker that is still running.
    m_runGuard.GetWorkers().WaitForWorker();
    m_state.ClearWorkspace();
}

bool CMainFrame::Create()
{
    // The style is applied before any of the window's widgets exist.
    OnApplicationLook(m_nAppLook);

    m_pRibbonBar = new CRibbonBarCls;
    m_pCaptionBar = new CCaptionBar;
    auto* pTop = new QWidget;
    pTop->setObjectName(QStringLiteral("FrameTop"));
    auto* pTopLayout = new QVBoxLayout(pTop);
    pTopLayout->setContentsMargins(0, 0, 0, 0);
    pTopLayout->setSpacing(0);
    pTopLayout->addWidget(m_pRibbonBar);
    pTopLayout->addWidget(m_pCaptionBar);
    setMenuWidget(pTop);
    FillRibbon();
    connect(m_pRibbonBar, &CRibbonBarCls::CommandIssued, this, &CMainFrame::OnCommand);

    m_pStatusBar = new CRibbonStatusBarCls(this);
    setStatusBar(m_pStatusBar);

    // Panes dock on every side; the left pane keeps the whole height.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);

    m_pView = new COrvaneTarnwickView;
    setCentralWidget(m_pView);

    CreateDockingWindows();
    CreateCaptionBar();
    InstallFolderDrop(*this, [this](const QString& strFolder) { OpenOutsideFolder(strFolder); });

    // These pointers come from the panes that CreateDockingWindows made, so that call must stay
    // above this line; ConnectBrowsing then relies on them.
    m_pFileViewer = m_pOutputWnd->GetFileViewer();
    m_pLogList = m_pOutputWnd->GetLogList();
    m_pOutputTabs = m_pOutputWnd->GetTabWnd();
    m_pFolderTree = m_pFileView->GetTreeCtrl();
    m_pMessageGrid = m_pView->GetGrid();
    ConnectBrowsing();
    m_pAboutDlg = new COrvaneAboutDlg(this);
    InstallPreviewHandlers();

    // Below these the ribbon, the panes and the grid no longer fit side by side.
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    m_pFileView->setMinimumWidth(kMinFolderPaneWidth);
    m_pOutputWnd->setMinimumHeight(kMinBottomPaneHeight);
    m_pView->setMinimumSize(kMinViewWidth, kMinViewHeight);

    // The progress bar stays hidden until a job shows it.
    ShowProgress(false);
    UpdateCommandUI();
    m_timerCommandUi.start();
    return true;
}

void CMainFrame::FillRibbon()
{
    m_pRibbonBar->GetApplicationButton()->setIcon(QIcon(QStringLiteral(":/icons/orvane-eml2nsf.svg")));
    m_pRibbonBar->GetApplicationButton()->setToolTip(kStrAppTitle);
    m_pRibbonBar->SetCategoryName(kStrAppTitle);

    const QIcon panelImage(QStringLiteral(":/icons/ribbon/panel.svg"));
    CRibbonPanel* pMain = m_pRibbonBar->AddPanel(kStrAppTitle, panelImage);
    for (const CRibbonButtonInfo& info : kMainPanelButtons)
        pMain->AddButton(info);
    CRibbonPanel* pAbout = m_pRibbonBar->AddPanel(QStringLiteral("About EML to NSF Converter"), panelImage);
    for (const CRibbonButtonInfo& info : kAboutPanelButtons)
        pAbout->AddButton(info);
}

void CMainFrame::CreateDockingWindows()
{
    m_pFolderDock = new QDockWidget(QStringLiteral("Folder List"), this);
    m_pFolderDock->setObjectName(QStringLiteral("FolderPane"));
    // Resizable, but it neither floats nor closes, and it stays on the left.
    m_pFolderDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pFolderDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_pFileView = new CFileView(m_pFolderDock);
    m_pFolderDock->setWidget(m_pFileView);
    addDockWidget(Qt::LeftDockWidgetArea, m_pFolderDock);

    m_pOutputWnd = new COutputWnd(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_pOutputWnd);
    m_pOutputWnd->setWindowIcon(QIcon(QStringLiteral(":/icons/log-pane.svg")));
}

void CMainFrame::showEvent(QShowEvent* pEvent)
{
    QMainWindow::showEvent(pEvent);
    // The panes' first sizes; they only take once the window has its own size.
    if (!m_bPanesSized) {
        // The flag is set first so that later show events, such as after a minimize, keep the
        // sizes the user gave the panes.
        m_bPanesSized = true;
        resizeDocks({m_pFolderDock}, {270}, Qt::Horizontal);
        resizeDocks({m_pOutputWnd}, {220}, Qt::Vertical);
    }
}

void CMainFrame::CreateCaptionBar()
{
    SendCaptionText(kStrAppTitle);
    OnViewCaptionBar();
}

void CMainFrame::OnViewCaptionBar()
{
    m_pCaptionBar->show();
}

// --- What the window shows -------------------------------------------------------

void CMainFrame::SendCaptionText(const QString& strText)
{
    RunOnWindowThread([&] { m_pCaptionBar->SetText(strText); });
}

void CMainFrame::SendPreviewLocation(const QString& strPath)
{
    RunOnWindowThread([&] {
        if (m_fnShowPreviewFile)
            m_fnShowPreviewFile(strPath);
        m_pOutputWnd->GetFileViewer()->update();
    });
}

void CMainFrame::SendLogEntry(CLogEntry entry)
{
    // AppendEntry is used rather than QueueEntry, so the line appears at once together with any
    // lines still queued.
    RunOnWindowThread([&] { m_pLogList->GetLog().AppendEntry(std::move(entry)); });
}

void CMainFrame::ShowOutputTab(EOutputTab eTab)
{
    RunOnWindowThread([&] { m_pOutputWnd->ShowTab(eTab); });
}

void CMainFrame::DrainMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// --- Commands and the running flag ------------------------------------------------

void CMainFrame::OnCommand(int nId)
{
    switch (nId) {
    // Only these four go through RunAction and its busy refusal. OnLog checks for busy itself, and
    // Stop, Help and About run at any time.
    case ID_RIBBON_OPEN: RunAction(EWindowAction::Open, [this] { OnOpen(); }); break;
    case ID_RIBBON_SAVE: RunAction(EWindowAction::Save, [this] { OnSave(); }); break;
    case ID_RIBBON_EXPORT: RunAction(EWindowAction::Export, [this] { OnExport(); }); break;
    case ID_RIBBON_SEARCH: RunAction(EWindowAction::Search, [this] { OnSearch(); }); break;
    case ID_RIBBON_STOP: OnStop(); break;
    case ID_RIBBON_LOG: OnLog(); break;
    case ID_RIBBON_HELP: OnHelp(); break;
    case ID_RIBBON_ABOUT: OnAbout(); break;
    case ID_VIEW_CAPTION_BAR: OnViewCaptionBar(); break;
    default:
        // Any id in the look range switches the look; any other unknown id does nothing.
        if (nId >= ID_VIEW_APPLOOK_FIRST && nId <= ID_VIEW_APPLOOK_LAST)
            OnApplicationLook(nId);
        break;
    }
    // Refreshes the Stop button at once instead of waiting for the next timer tick.
    UpdateCommandUI();
}

void CMainFrame::SetActionHandler(EWindowAction eAction, ActionHandler fnHandler,
                                  std::function<void()> fnBeforeRefusal)
{
    // A second call for the same action replaces the earlier pair.
    m_mapActions[eAction] = {std::move(fnHandler), std::move(fnBeforeRefusal)};
}

bool CMainFrame::RunAction(EWindowAction eAction, const std::function<void()>& fnOwnWork)
{
    const auto it = m_mapActions.find(eAction);
    // While busy, the action's BeforeRefusal runs first, then the refusal box. Neither the handler
    // nor the own work runs, and false tells the caller so.
    if (IsBusy()) {
        if (it != m_mapActions.end() && it->second.BeforeRefusal)
            it->second.BeforeRefusal();
        RefuseWhileBusy();
        return false;
    }
    // A registered action without a Run function falls back to the frame's own work.
    if (it != m_mapActions.end() && it->second.Run)
        it->second.Run();
    else
        fnOwnWork();
    return true;
}

bool CMainFrame::IsBusy() const
{
    return m_runGuard.IsBusy();
}

bool CMainFrame::RefuseWhileBusy()
{
    // Returns true only when the refusal box was shown, so callers can simply return on it.
    if (!IsBusy())
        return false;
    ShowMessageBox(BusyRefusalText(kStrBusyRefusal));
    return true;
}

QString CMainFrame::BusyRefusalText(const QString& strWhileRunning) const
{
    // Stop is greyed out by now: asking the user to press it would leave no way on.
    return m_runGuard.GetProcessRunning() == 0 ? kStrStoppedFinishing : strWhileRunning;
}

void CMainFrame::UpdateCommandUI()
{
    if (m_pRibbonBar == nullptr)
        return;
    if (QToolButton* pStop = m_pRibbonBar->FindButton(ID_RIBBON_STOP))
        pStop->setEnabled(m_runGuard.GetProcessRunning() != 0);
}

void CMainFrame::OnStop()
{
    // A running flag other than exactly 1 gets no question.
    if (m_runGuard.GetProcessRunning() != 1)
        return;
    // The work can end while the question is up: the question then goes, unanswered,
    // rather than stay over the work's own closing box.
    QTimer watch;
    watch.setInterval(kActivityTimerPeriodMs);
    // The local timer keeps firing while ShowMessageBox waits for the answer, so it can close the
    // question once the flag drops to 0.
    connect(&watch, &QTimer::timeout, this, [this] {
        if (m_bStopAsking && m_runGuard.GetProcessRunning() == 0)
            CloseStopQuestion();
    });
    watch.start();
    // This flag is read by the watch timer, ShowMessageBox and ShowJobEndBox to learn that a Stop
    // question is up.
    m_bStopAsking = true;
    const EMessageResult eAnswer = ShowMessageBox(QStringLiteral("Are you sure to stop the running process?"),
                                                  EMessageIcon::Information, EMessageButtons::YesNo);
    m_bStopAsking = false;
    // A Yes that comes after the work has ended stops nothing.
    if (eAnswer == EMessageResult::Yes && m_runGuard.GetProcessRunning() == 1)
        m_runGuard.Stop();
}

void CMainFrame::CloseStopQuestion()
{
    m_bStopAsking = false;
    m_pMessageBox->CloseShown();
}

void CMainFrame::OnLog()
{
    if (RefuseWhileBusy())
        return;
    // A counter set by SetFolderItemCounter replaces the folder tree's own count.
    const std::int64_t nFolderItems = m_fnFolderItemCount
                                          ? m_fnFolderItemCount()
                                          : static_cast<std::int64_t>(m_pFileView->GetFolderTree().GetItemCount());
    // With no folder, no file dialog is shown at all.
    if (nFolderItems == 0) {
        ShowMessageBox(kStrNoSourceFolder);
        return;
    }
    // The running flag stays at 1 while the dialog is up and the file is written. Every way out
    // below sets it back to 0.
    m_runGuard.SetProcessRunning(1);
    const QString strPath =
        m_pFileDialog->AskSaveFileName(this, {QStringLiteral("Text Files (*.TXT)"), QStringLiteral("txt")});
    const std::vector<QString> lines = m_pLogList->GetLog().GetLines();
    // With no lines, WriteLogFile makes an empty file without a header, and neither a confirmation
    // box nor a saved line follows.
    const bool bAnyLine = !lines.empty();
    // An empty path, meaning no name was chosen, comes back as a failure from WriteLogFile, so its
    // message is shown by the branch below.
    const CLogFileStatus status = WriteLogFile(strPath, lines);
    if (status.Result != CLogFileStatus::EResult::Saved) {
        m_runGuard.SetProcessRunning(0);
        ShowMessageBox(status.Message);
        return;
    }
    if (bAnyLine) {
        // Added after the file is written, so it is in the next save, not this one.
        SendLogLine(kStrLogSaved);
        // The flag is cleared before the confirmation box so the box does not wait with the flag
        // at 1.
        m_runGuard.SetProcessRunning(0);
        ShowMessageBox(kStrLogSaved);
    }
    m_runGuard.SetProcessRunning(0);
}

void CMainFrame::OnHelp()
{
    const QUrl url = m_productConfig.GetHelpUrl();
    // An empty help URL is reported to the user instead of silently opening nothing.
    if (url.isEmpty()) {
        ShowMessageBox(QStringLiteral("The help page of the program is missing: reinstall the program."));
        return;
    }
    QDesktopServices::openUrl(url);
}

void CMainFrame::OnAbout()
{
    m_pAboutDlg->DoModal(m_productConfig);
}

void CMainFrame::OnApplicationLook(int nId)
{
    // The wait cursor covers both the restyle and the settings write, and it is restored on the
    // method's only way out.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_nAppLook = nId;
    // Every look id gives the same style.
    ApplyVisualManagerStyle(App());
    update();
    QSettings settings;
    // sync writes the chosen look to storage at once rather than later.
    settings.setValue(kStrApplicationLookKey, m_nAppLook);
    settings.sync();
    QGuiApplication::restoreOverrideCursor();
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // The window is never closed: the close request either keeps it or ends the process.
    pEvent->ignore();
    OnCloseRequest();
}

void CMainFrame::OnCloseRequest()
{
    // A stopped worker that has not ended yet may still be writing; ending the
    // process under it would leave its output half written.
    if (IsBusy()) {
        // While busy, the close request is refused and the window stays open.
        ShowMessageBox(BusyRefusalText(kStrCloseRefusal));
        return;
    }
    if (ShowMessageBox(QStringLiteral("Do you want to close the application?"), EMessageIcon::Question,
                       EMessageButtons::YesNo)
        != EMessageResult::Yes)
        return;
    // The workspace is cleared here rather than left to ~CMainFrame, which does the same clearing
    // but never runs on this path.
    m_state.ClearWorkspace();
    // The process ends without destructors.
    m_state.RemoveOpenedCopies();
    ClearMessageList();
    // The closing line reaches the log pane just before the end, after the message list has been
    // cleared.
    SendLogLine(QStringLiteral("Application has been closed."));
    // Nothing runs after this point: whatever the settings hold must be on disk now.
    QSettings().sync();
    m_fnProcessEnd(0);
}

// --- Message boxes and dialogs ------------------------------------------------------

EMessageResult CMainFrame::ShowMessageBox(const QString& strText, EMessageIcon eIcon,
                                          EMessageButtons eButtons, const QString& strCaption)
{
    EMessageResult eResult = EMessageResult::Ok;
    const CMessageBoxRequest request{strText, strCaption, eIcon, eButtons};
    // This is decided here, on the caller's thread, before the work is handed to
    // RunOnWindowThread.
    const bool bFromWorker = QThread::currentThread() != thread();
    RunOnWindowThread([&] {
        // A worker's box comes when its work is done: a Stop question still up
        // asks about work that has ended.
        if (bFromWorker && m_bStopAsking)
            CloseStopQuestion();
        eResult = m_pMessageBox->Show(this, request);
    });
    return eResult;
}

EMessageResult CMainFrame::ShowJobEndBox(const QString& strText, EMessageIcon eIcon, EMessageButtons eButtons,
                                         const QString& strCaption)
{
    // Unlike ShowMessageBox, this method neither passes through RunOnWindowThread nor checks the
    // calling thread. It closes any Stop question that is up, whoever the caller is.
    if (m_bStopAsking)
        CloseStopQuestion();
    return m_pMessageBox->Show(this, {strText, strCaption, eIcon, eButtons});
}

void CMainFrame::SetMessageBoxService(std::unique_ptr<CMessageBoxService> pService)
{
    // A null service leaves the current one in place.
    if (pService)
        m_pMessageBox = std::move(pService);
}

void CMainFrame::SetFileDialogService(std::unique_ptr<CFileDialogService> pService)
{
    if (pService)
        m_pFileDialog = std::move(pService);
}

// --- Status progress bar and activity timer ---------------------------------------------

QProgressBar* CMainFrame::ProgressBar() const
{
    return m_pStatusBar->GetProgressBar();
}

void CMainFrame::ShowProgress(bool bShow)
{
    RunOnWindowThread([&] { ProgressBar()->setVisible(bShow); });
}

void CMainFrame::SetProgressRange(int nLow, int nHigh)
{
    RunOnWindowThread([&] { ProgressBar()->setRange(nLow, nHigh); });
}

void CMainFrame::SetProgressPos(int nPos)
{
    RunOnWindowThread([&] { ProgressBar()->setValue(nPos); });
}

int CMainFrame::GetProgressPos()
{
    int nPos = 0;
    // nPos is read after the call returns, holding the bar's value as taken by the lambda.
    RunOnWindowThread([&] { nPos = ProgressBar()->value(); });
    return nPos;
}

void CMainFrame::StartActivityTimer()
{
    RunOnWindowThread([&] { m_timerActivity.start(); });
}

void CMainFrame::KillActivityTimer()
{
    RunOnWindowThread([&] { m_timerActivity.stop(); });
}

void CMainFrame::OnActivityTimer()
{
    // Runs on each activity tick while the timer is started. A value below 0 is left alone; a
    // fresh or reset bar with minimum 0 reports -1. Values 0 to 999 step up by one, 1000 starts
    // again at 0 (for example 999 goes to 1000, then to 0), and values above 1000 stay as they
    // are.
    constexpr int nEnd = 1000;
    QProgressBar* pBar = ProgressBar();
    const int nPos = pBar->value();
    if (nPos < 0)
        return;
    if (nPos == nEnd) {
        pBar->setRange(0, nEnd);
        pBar->setValue(0);
    } else if (nPos < nEnd) {
        pBar->setValue(nPos + 1);
    }
}

// --- Panes ---------------------------------------------------------------------------

void CMainFrame::SetFolderItemCounter(std::function<std::int64_t()> fnItemCount)
{
    // Once set, this counter replaces the folder tree's count in OnLog; an empty function brings
    // the tree's count back.
    m_fnFolderItemCount = std::move(fnItemCount);
}

void CMainFrame::SetPreviewPageHandler(std::function<void(const QString&)> fnShowPreviewFile)
{
    // SendPreviewLocation calls this with each preview path; while it is unset, the file viewer is
    // only repainted.
    m_fnShowPreviewFile = std::move(fnShowPreviewFile);
}
