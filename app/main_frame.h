#pragma once
// The program's only top-level window: ribbon, caption bar, "Folder List" pane,
// the view, the bottom pane with the log and the viewer, and the status bar with
// its progress bar. It routes the ribbon's commands and the panes' signals,
// enforces the running flag, shows what the jobs report, and handles the close
// request.

#include "app_texts.h"
#include "file_dialog_service.h"
#include "log_entry.h"
#include "message_box_service.h"
#include "orvane_static_viewer.h"
#include "output_wnd.h"
#include "preview_worker.h"
#include "product_config.h"
#include "run_guard.h"
#include "command_ids.h"
#include "search_dlg.h"
#include "window_state.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

class CCaptionBar;
class CMailConverter;
class CConversionJob;
struct CConversionResult;
struct CConversionSettings;
class CFileView;
class CFolderScanJob;
class CPreviewJob;
class CSearchJob;
struct CSearchCounts;
class CFolderTreeCtrl;
class COrvaneGridCtrl;
class COrvaneTarnwickView;
struct CFolderTreeItem;
class COrvaneAboutDlg;
class COrvaneListCtrl;
class COutputWnd;
class CRibbonBarCls;
class CRibbonStatusBarCls;
class CTabWnd;
class QDockWidget;
class QProgressBar;
class QUrl;

// The actions the running flag refuses while work runs (Log refuses on its own).
enum class EWindowAction { Open, Save, Export, Search, FolderClick, RowClick };

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // What an action does once the window has let it through (nothing runs).
    using ActionHandler = std::function<void()>;
    // Ends the process with the exit code; never returns in the program.
    using ProcessEnd = std::function<void(int)>;

    // Reads the application look from the settings; nothing runs yet.
    // pMessageBox null: boxes are QMessageBoxes. strTempFolder is where the temp
    // workspace is made; empty means the system temp folder.
    explicit CMainFrame(std::unique_ptr<CMessageBoxService> pMessageBox = nullptr, QString strTempFolder = {});
    // Waits for a worker still alive, then clears the temp workspace.
    ~CMainFrame() override;

    // Builds the window's parts; false when one could not be made.
    [[nodiscard]] bool Create();

    // --- What the window shows ---------------------------------------------
    // Called on the window's thread, each takes effect at once; from any other
    // thread the caller waits until the window's thread has done it (so a worker's
    // calls take effect in the order made). The window's thread never waits for a
    // worker, so a worker must not hold anything the window's thread needs meanwhile.

    // The caption bar shows strText, aligned left.
    void SendCaptionText(const QString& strText);
    // The viewer shows the page at strPath, then is repainted.
    void SendPreviewLocation(const QString& strPath);
    // The entry becomes the log's new last line.
    void SendLogEntry(CLogEntry entry);
    void SendLogLine(const QString& strLine) { SendLogEntry(CLogEntry::Make(ELogEntryKind::Text, strLine)); }
    // Brings a tab of the bottom pane forward.
    void ShowOutputTab(EOutputTab eTab);
    // An update of the window's state: fnApply, holding its payload, runs on the
    // window's thread, the caller waiting as above.
    template <typename Fn>
    void SendUpdate(Fn&& fnApply)
    {
        RunOnWindowThread(std::forward<Fn>(fnApply));
    }
    // Handles every event waiting for the window's thread, then returns.
    void DrainMessages();

    // --- Commands and the running flag ----------------------------------------
    // Runs a ribbon command by its id.
    void OnCommand(int nId);
    // Replaces what an action does once let through; an empty fnHandler keeps the
    // window's own work (Open, Save, Export, listing the folder, previewing the row).
    // While work runs the action is refused instead, fnBeforeRefusal running first.
    void SetActionHandler(EWindowAction eAction, ActionHandler fnHandler,
                          std::function<void()> fnBeforeRefusal = {});
    // True while the running flag is set or a stopped worker has not ended yet.
    [[nodiscard]] bool IsBusy() const;
    // When busy: tells the user "Please stop the running process to continue the
    // process." and returns true.
    // A stopped worker that is still ending gets "The stopped process is finishing;
    // please wait." instead.
    bool RefuseWhileBusy();
    // The running flag, the worker of the long action and its stop request.
    [[nodiscard]] CRunGuard& GetRunGuard() { return m_runGuard; }
    // The folders, output options and workspace the commands share.
    [[nodiscard]] CWindowState& GetState() { return m_state; }
    // Enables Stop exactly while the flag is set (done every 100 ms on its own).
    void UpdateCommandUI();

    void OnOpen();
    // What Open does once the dialog has chosen strFolder: a fresh start on it.
    void OpenSourceFolder(const QString& strFolder);
    // A folder given from outside the dialogs (the command line, a drop, a second
    // start): opened as Open with it would be, with the state's read choices. Refused
    // with the busy box while anything runs, and with a box when it is not an existing
    // folder. True when opened.
    bool OpenOutsideFolder(const QString& strFolder);
    // Save: converts the checked folders of the tree, after the output options
    // dialog, as a CConversionJob on a worker. The running flag is set before the
    // worker starts and cleared by the run at its end.
    void OnSave();
    // The run of one Save on the calling thread; settings as the dialog chose them.
    void ConversionWorker(const CConversionSettings& settings);
    // A run of settings over the window's tree and converter, its signals connected
    // to the window; started by whoever calls its Run.
    [[nodiscard]] std::unique_ptr<CConversionJob> CreateConversionJob(CConversionSettings settings);
    // Export: the message list as the grid shows it, as an HTML report the user
    // names, then opened in the user's browser.
    void OnExport();
    // Search: the dialog's text in the tree's folders (all, or the checked ones) as
    // a CSearchJob on a worker; its hits fill the list with their Folder column.
    void OnSearch();
    void OnStop();
    void OnLog();
    void OnHelp();
    void OnAbout();
    void OnApplicationLook(int nId);
    // The application look's command id (210 to 218), read from the settings.
    [[nodiscard]] int GetAppLook() const { return m_nAppLook; }
    void OnViewCaptionBar();
    // The close request (close box, Alt+F4, the window manager's menu).
    void OnCloseRequest();

    // --- Message boxes and dialogs ---------------------------------------------
    // Shows a box through the window's service; from a worker thread the window's
    // thread shows it while the worker waits for the answer.
    EMessageResult ShowMessageBox(const QString& strText, EMessageIcon eIcon = EMessageIcon::Information,
                                  EMessageButtons eButtons = EMessageButtons::Ok,
                                  const QString& strCaption = kStrMessageCaption);
    void SetMessageBoxService(std::unique_ptr<CMessageBoxService> pService);
    void SetFileDialogService(std::unique_ptr<CFileDialogService> pService);
    [[nodiscard]] CFileDialogService& GetFileDialogService() { return *m_pFileDialog; }
    [[nodiscard]] CMessageBoxService& GetMessageBoxService() { return *m_pMessageBox; }
    // How Export opens the saved report; by default QDesktopServices::openUrl.
    // false when no application opened it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void SetUrlOpener(UrlOpener fnOpen) { m_fnOpenUrl = std::move(fnOpen); }
    [[nodiscard]] const CProductConfig& GetProductConfig() const { return m_productConfig; }
    void SetProductConfig(CProductConfig config) { m_productConfig = std::move(config); }
    // What the close request calls last; by default ends the process at once.
    void SetProcessEnd(ProcessEnd fnEnd) { m_fnProcessEnd = std::move(fnEnd); }

    // --- Status progress bar and activity timer (any thread) ----------------------
    void ShowProgress(bool bShow);
    void SetProgressRange(int nLow, int nHigh);
    void SetProgressPos(int nPos);
    [[nodiscard]] int GetProgressPos();
    // Timer 1000: every 100 ms the bar creeps one step over 0..1000 and wraps.
    void StartActivityTimer();
    void KillActivityTimer();
    void OnActivityTimer();

    // --- Panes ------------------------------------------------------------------
    // What the Log command asks for the number of folder tree items (0: no
    // folder opened); by default the tree's own count.
    void SetFolderItemCounter(std::function<std::int64_t()> fnItemCount);
    // SendPreviewLocation hands its path to this, then repaints the viewer.
    void SetPreviewPageHandler(std::function<void(const QString&)> fnShowPreviewFile);

    // --- Browsing ---------------------------------------------------------------
    // The folder pane's activation (a click or Enter on pItem): lists the folder,
    // unless work runs.
    void OnFolderActivated(CFolderTreeItem* pItem);
    // The grid's activation (a click on row nRowId): previews the row, unless work runs.
    void OnRowActivated(int nRowId);
    // The row the keys rest on previews as a click does, but while work runs it is
    // dropped without a word: the keys only walked past it.
    void OnRowCurrent(int nRowId);
    // The message file of record nRecord, the grid row of that id (native bytes);
    // empty when there is no such record.
    [[nodiscard]] std::string GetMessageFilePath(std::int64_t nRecord) const;

    [[nodiscard]] CFileView* GetFileView() const { return m_pFileView; }
    [[nodiscard]] COrvaneTarnwickView* GetView() const { return m_pView; }

    [[nodiscard]] CRibbonBarCls* GetRibbonBar() const { return m_pRibbonBar; }
    [[nodiscard]] CRibbonStatusBarCls* GetStatusBar() const { return m_pStatusBar; }
    [[nodiscard]] CCaptionBar* GetCaptionBar() const { return m_pCaptionBar; }
    [[nodiscard]] COutputWnd* GetOutputWnd() const { return m_pOutputWnd; }
    [[nodiscard]] QDockWidget* GetFolderDock() const { return m_pFolderDock; }
    [[nodiscard]] COrvaneAboutDlg* GetAboutDlg() const { return m_pAboutDlg; }

    // The folder last accepted for listing (null after Open clears the tree).
    [[nodiscard]] CFolderTreeItem* GetScanItem() const { return m_hScanItem; }

    // --- Message preview (main_frame_preview.cpp) -------------------------------------
    // What a preview of grid row nRowId needs; empty when there is no such row or
    // record. Asked on the window's thread when the row is clicked.
    using PreviewRequestSource = std::function<std::optional<CPreviewRequest>(int nRowId)>;
    void SetPreviewRequestSource(PreviewRequestSource fnSource) { m_fnPreviewRequest = std::move(fnSource); }
    // The row being previewed.
    [[nodiscard]] int GetPreviewRowId() const { return m_nPreviewRowId; }

private:
    // Lists the folder pItem (never null) on a worker; false when the worker could
    // not start.
    bool OnFolderSelected(CFolderTreeItem* pItem);
    // Previews row nRowId on a worker; false when the worker could not start.
    bool OnMessageRowClicked(int nRowId);
    void InstallPreviewHandlers();
    // The search job's signals, queued to the window's thread.
    void ConnectSearchJob(CSearchJob& job, std::stop_token stop);
    // The search's end: the total in the log and in its box, then the flag is cleared.
    void EndSearch(CSearchCounts counts);
    // The last search's choices, offered by the next one.
    CSearchRequest m_searchLast;
    // The preview job's signals, queued to the window's thread.
    void ConnectPreviewJob(CPreviewJob& job);
    PreviewRequestSource m_fnPreviewRequest;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    struct CAction {
        ActionHandler Run;
        std::function<void()> BeforeRefusal;
    };

    // What a busy refusal says: strWhileRunning, or that a stopped action is ending.
    [[nodiscard]] QString BusyRefusalText(const QString& strWhileRunning) const;
    // Runs fnOwnWork, or the handler installed for eAction, unless work runs: then
    // the action is refused. False when refused.
    bool RunAction(EWindowAction eAction, const std::function<void()>& fnOwnWork);
    void FillRibbon();
    void CreateDockingWindows();
    void CreateCaptionBar();
    void ConnectBrowsing();
    void ClearMessageList();
    // Closes the Stop question while it is up; its answer then counts as No.
    void CloseStopQuestion();
    // The listing job's signals, queued to the window's thread.
    void ConnectScanJob(CFolderScanJob& job, std::stop_token stop);
    // The listing's end: the total in the log and in its box, then the flag is cleared.
    void EndFolderScan();
    // A run's end: what a run that made no database says, and the next run's folder.
    void EndConversion(const CConversionSettings& settings, const CConversionResult& result);
    // A box that closes a job's work: a Stop question still up asks about work that
    // has ended, so it goes first.
    EMessageResult ShowJobEndBox(const QString& strText, EMessageIcon eIcon, EMessageButtons eButtons,
                                 const QString& strCaption);
    [[nodiscard]] QProgressBar* ProgressBar() const;

    // Runs fn on the window's thread: at once when called there, else waiting.
    template <typename Fn>
    void RunOnWindowThread(Fn&& fn)
    {
        if (QThread::currentThread() == thread())
            fn();
        else
            QMetaObject::invokeMethod(this, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<CMessageBoxService> m_pMessageBox;
    std::unique_ptr<CFileDialogService> m_pFileDialog;
    UrlOpener m_fnOpenUrl;
    // The converter of the Save command's runs: its Notes session and target
    // database; used by one run at a time.
    std::unique_ptr<CMailConverter> m_pMailConverter;
    CProductConfig m_productConfig;
    ProcessEnd m_fnProcessEnd;

    CRibbonBarCls* m_pRibbonBar = nullptr;
    CRibbonStatusBarCls* m_pStatusBar = nullptr;
    CCaptionBar* m_pCaptionBar = nullptr;
    COutputWnd* m_pOutputWnd = nullptr;
    QDockWidget* m_pFolderDock = nullptr;
    COrvaneAboutDlg* m_pAboutDlg = nullptr;
    CFileView* m_pFileView = nullptr;
    COrvaneTarnwickView* m_pView = nullptr;

    // From the bottom pane, the folder pane and the view, cached by Create.
    COrvaneStaticViewer* m_pFileViewer = nullptr;
    COrvaneListCtrl* m_pLogList = nullptr;
    CTabWnd* m_pOutputTabs = nullptr;
    CFolderTreeCtrl* m_pFolderTree = nullptr;
    COrvaneGridCtrl* m_pMessageGrid = nullptr;

    // The folder last accepted by OnFolderSelected (null after Open clears the tree).
    CFolderTreeItem* m_hScanItem = nullptr;
    // The listed folder (native bytes). Its messages' records are the grid's rows,
    // in scan order (a row's id is the index of its record): the scan hands each
    // record over as its row, and only the window's thread changes them.
    std::string m_strScanFolder;
    // The row being previewed.
    int m_nPreviewRowId = 0;

    std::map<EWindowAction, CAction> m_mapActions;
    std::function<std::int64_t()> m_fnFolderItemCount;
    std::function<void(const QString&)> m_fnShowPreviewFile;
    QTimer m_timerActivity;
    QTimer m_timerCommandUi;
    bool m_bPanesSized = false;
    int m_nAppLook = ID_VIEW_APPLOOK_DEFAULT;
    // Declared before the workers: outlives every one of them.
    CWindowState m_state;
    // True while the Stop question is on screen (window's thread only).
    bool m_bStopAsking = false;
    // The listing that runs or ran last; replaced only once it has ended.
    std::unique_ptr<CFolderScanJob> m_pScanJob;
    // The preview that runs or ran last; replaced only once it has ended.
    std::unique_ptr<CPreviewJob> m_pPreviewJob;
    // The Save run that runs or ran last; replaced only once it has ended.
    std::unique_ptr<CConversionJob> m_pConversionJob;
    // The search that runs or ran last; replaced only once it has ended.
    std::unique_ptr<CSearchJob> m_pSearchJob;
    // Declared last: destroyed first, so no worker outlives what it uses.
    CRunGuard m_runGuard;
};
