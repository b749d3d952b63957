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

// A search's hit names its own folder; a listed row is in the listed folder.
std::string_view RowFolder(const CMessageRow& row, const std::string& strListedFolder)
{
    return row.FolderPath.empty() ? std::string_view(strListedFolder) : row.FolderPath;
}

}  // namespace

void CMainFrame::ConnectBrowsing()
{
    connect(m_pFileView, &CFileView::folderActivated, this,
            [this](CFolderTreeItem* pItem, EFolderTreeHit) { OnFolderActivated(pItem); });
    connect(m_pMessageGrid, &COrvaneGridCtrl::rowActivated, this, &CMainFrame::OnRowActivated);
    connect(m_pMessageGrid, &COrvaneGridCtrl::rowCurrent, this, &CMainFrame::OnRowCurrent);
    // A refused click puts the selection back on the folder being listed.
    SetActionHandler(EWindowAction::FolderClick, {}, [this] { m_pFolderTree->SelectItem(m_hScanItem); });
    // A clicked row names its record by its id, whatever the sort and filter show.
    SetPreviewRequestSource([this](int nRowId) -> std::optional<CPreviewRequest> {
        const CMessageRow* pRow = m_pMessageGrid->GetModel().FindRow(nRowId);
        if (pRow == nullptr)
            return std::nullopt;
        return CPreviewRequest{std::string(RowFolder(*pRow, m_strScanFolder)),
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
    return pRow != nullptr ? JoinFolderPath(RowFolder(*pRow, m_strScanFolder), pRow->FileName) : std::string();
}

void CMainFrame::OnFolderActivated(CFolderTreeItem* pItem)
{
    RunAction(EWindowAction::FolderClick, [this, pItem] { OnFolderSelected(pItem); });
}

bool CMainFrame::OnFolderSelected(CFolderTreeItem* pItem)
{
    // Refusal while busy is the window's (RunAction), with the selection put back.
    m_hScanItem = pItem;
    m_runGuard.SetProcessRunning(1);
    m_pFileViewer->ResetPreview();
    SendPreviewLocation(WriteBlankPreviewPage(m_state.GetWorkspacePath()));
    ShowOutputTab(EOutputTab::Log);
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
        return false;
    }
    // The previous job has ended (the worker tracker let this one start), and every
    // signal it emitted has been handled (the window was not busy).
    m_pScanJob = std::move(pJob);
    return true;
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
