// Listing a folder of the tree in the message list: OnFolderSelected takes what the
// listing needs on the window's thread and starts a CFolderScanJob on a worker; the
// job's signals fill the list, the log, the caption and the progress bar.

#include "main_frame.h"

#include "caption_bar.h"
#include "folder_scan_job.h"
#include "file_view.h"
#include "folder_tree_model.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "output_wnd.h"
#include "preview_files.h"

#include "foldertree/folder_listing.h"
#include <QProgressBar>

#include <climits>

namespace {

int ClampToInt(std::int64_t nValue)
{
    return static_cast<int>(std::min<std::int64_t>(nValue, INT_MAX));
}

}  // namespace

void CMainFrame::ConnectBrowsing()
{
    m_pFolderTree->SetSender([this](unsigned nMessage, unsigned nFlags, CFolderTreeItem* pItem) {
        SendMessage(nMessage, nFlags, reinterpret_cast<LPARAM>(pItem));
    });
    m_pMessageGrid->SetSender([this](unsigned nMessage, std::int64_t nRowId) {
        SendMessage(nMessage, static_cast<WPARAM>(nRowId), 0);
    });
    SetActionHandler(
        static_cast<int>(WM_FOLDER_SELECTED),
        [this](WPARAM wParam, LPARAM lParam) { return OnFolderSelected(wParam, lParam); },
        // A refused click puts the selection back on the folder being listed.
        [this] { m_pFolderTree->SelectItem(m_hScanItem); });
    SetActionHandler(ID_RIBBON_OPEN, [this](WPARAM, LPARAM) {
        OnOpen();
        return LRESULT{1};
    });
    // A clicked row names its record by its id, whatever the sort and filter show.
    SetPreviewRequestSource([this](int nRowId) -> std::optional<CPreviewRequest> {
        const CMessageRow* pRow = m_pMessageGrid->GetModel().FindRow(nRowId);
        if (pRow == nullptr)
            return std::nullopt;
        return CPreviewRequest{m_strScanFolder,
                               std::string(pRow->FileName),
                               QStringView(pRow->ToText).toString(),
                               QStringView(pRow->FromText).toString(),
                               QStringView(pRow->SubjectText).toString(),
                               QStringView(pRow->DateText).toString(),
                               pRow->MailboxSpan};
    });
}

void CMainFrame::ClearMessageList()
{
    m_pMessageGrid->RemoveAll();
}

std::string CMainFrame::GetMessageFilePath(std::int64_t nRecord) const
{
    const CMessageRow* pRow = m_pMessageGrid->GetModel().FindRow(nRecord);
    return pRow != nullptr ? JoinFolderPath(m_strScanFolder, pRow->FileName) : std::string();
}

LRESULT CMainFrame::OnFolderSelected(WPARAM, LPARAM lParam)
{
    // Refusal while busy is the window's (RunAction), with the selection put back.
    auto* pItem = reinterpret_cast<CFolderTreeItem*>(lParam);
    m_hScanItem = pItem;
    m_runGuard.SetProcessRunning(1);
    m_pFileViewer->ResetPreview();
    SendPreviewLocation(WriteBlankPreviewPage(m_state.GetWorkspacePath()));
    SendMessage(WM_SHOW_OUTPUT_TAB, COutputWnd::kLogTab);
    DrainMessages();

    const CFolderTree& tree = m_pFileView->GetFolderTree();
    const QString strItemText = CFolderTreeModel::DisplayName(tree.GetItemText(pItem));
    SendCaptionText(strItemText);
    SendLogEntry(CLogEntry::Make(ELogEntryKind::FolderScanning, strItemText));
    m_pMessageGrid->RemoveAll();
    const bool bFolder = tree.GetItemData(pItem) == 1;
    if (bFolder)
        m_strScanFolder = tree.GetItemFolderPath(pItem);
    m_runGuard.BeginJob();
    const std::stop_token stop = m_runGuard.GetStopToken();
    auto pJob = std::make_unique<CFolderScanJob>(
        CFolderScanParams{bFolder ? m_strScanFolder : std::string(), strItemText,
                          &m_pMessageGrid->GetModel().GetTextStore(), tree.GetMessageFileRule(), m_state.GetReadOptions()});
    ConnectScanJob(*pJob, stop);
    CFolderScanJob* pRun = pJob.get();
    if (!m_runGuard.GetWorkers().Start([pRun, stop] { pRun->Run(stop); })) {
        m_runGuard.SetProcessRunning(0);
        return 0;
    }
    // The previous job has ended (the worker tracker let this one start), and every
    // signal it emitted has been handled (the window was not busy).
    m_pScanJob = std::move(pJob);
    return 1;
}

void CMainFrame::ConnectScanJob(CFolderScanJob& job, std::stop_token stop)
{
    CMessageListModel& model = m_pMessageGrid->GetModel();
    connect(&job, &CFolderScanJob::counted, this, [this, &model](qint64 nTotal) {
        model.ReserveRows(static_cast<std::size_t>(nTotal));
        ProgressBar()->setVisible(true);
        ProgressBar()->setRange(0, ClampToInt(nTotal));
        ProgressBar()->setValue(0);
    }, Qt::QueuedConnection);
    connect(&job, &CFolderScanJob::rowsReady, this, [this, &model, stop](const std::vector<CMessageRow>& vRows) {
        // Rows made before a confirmed Stop but not yet shown stay out: Stop takes
        // effect before the next row the user sees, even within a batch.
        for (const CMessageRow& row : vRows) {
            if (stop.stop_requested() || m_runGuard.GetProcessRunning() == 0)
                return;
            model.QueueRow(row);
        }
    }, Qt::QueuedConnection);
    connect(&job, &CFolderScanJob::logEntry, this, [this](const CLogEntry& entry) { SendLogEntry(entry); },
            Qt::QueuedConnection);
    connect(&job, &CFolderScanJob::progress, this, [this](const QString& strCaption, int nPos) {
        if (!strCaption.isEmpty())
            m_pCaptionBar->SetText(strCaption);
        ProgressBar()->setValue(nPos);
    }, Qt::QueuedConnection);
    connect(&job, &CFolderScanJob::finished, this, [this] { EndFolderScan(); }, Qt::QueuedConnection);
}

void CMainFrame::EndFolderScan()
{
    // Whatever ended the listing, the rows listed so far stay, the total and its box
    // come, and the running flag is cleared: the program never ends with it.
    CMessageListModel& model = m_pMessageGrid->GetModel();
    model.FlushQueuedRows();
    CLogEntry total = CLogEntry::Make(ELogEntryKind::ScanTotal);
    total.Count = m_pMessageGrid->GetRowCount();
    // A filter typed while the rows came in hides some: the total says so.
    total.Shown = model.rowCount();
    ShowProgress(false);
    SendLogEntry(total);
    ShowJobEndBox(FormatLogLine(total), EMessageIcon::None, EMessageButtons::Ok, kStrAppTitle);
    m_runGuard.SetProcessRunning(0);
}
