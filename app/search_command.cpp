// The Search command: the text and the folders from the search dialog, then a
// CSearchJob on a worker; its signals fill the message list with the hits (with
// their Folder column), the log, the caption and the progress bar.

#include "main_frame.h"

#include "caption_bar.h"
#include "file_view.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "output_wnd.h"
#include "preview_files.h"
#include "search_job.h"

#include "foldertree/folder_tree.h"
#include "foldertree/message_search.h"

#include <QByteArray>
#include <QFile>
#include <QProgressBar>

#include <climits>

namespace {

// The name a hit's folder shows: its path from the opened folder's own name down
// ("Mail/Inbox/2019" when "/home/ann/Mail" was opened).
QString FolderDisplayText(const CFolderTree& tree, const std::string& strFolderPath)
{
    const std::string strRootPath = tree.GetItemFolderPath(tree.GetRootItem());
    const std::size_t nSlash = strRootPath.find_last_of('/');
    const bool bBelowRoot = strFolderPath.starts_with(strRootPath)
                            && (strFolderPath.size() == strRootPath.size() || strFolderPath[strRootPath.size()] == '/');
    if (!bBelowRoot || nSlash == std::string::npos || nSlash + 1 == strRootPath.size())
        return QFile::decodeName(QByteArray::fromStdString(strFolderPath));
    return QFile::decodeName(QByteArray::fromStdString(strFolderPath.substr(nSlash + 1)));
}

}  // namespace

void CMainFrame::OnSearch()
{
    // Refused while busy by the window (RunAction) before this runs.
    const CFolderTree& tree = m_pFileView->GetFolderTree();
    if (tree.GetItemCount() == 0) {
        ShowMessageBox(kStrNoSourceFolder);
        return;
    }
    {
        CSearchDlg dialog(m_searchLast, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_searchLast = dialog.GetRequest();
    }
    const CSearchRequest& request = m_searchLast;
    if (CMessageMatcher(request.Text.toStdU16String()).IsEmpty()) {
        ShowMessageBox(QStringLiteral("Type a word or a name to search for."));
        return;
    }
    CSearchParams params{request.Text, {}, tree.GetMessageFileRule(), &m_pMessageGrid->GetModel().GetTextStore()};
    for (std::string& strPath : ListSearchFolders(tree, request.CheckedOnly)) {
        QString strText = FolderDisplayText(tree, strPath);
        params.Folders.push_back({std::move(strPath), std::move(strText)});
    }
    if (params.Folders.empty()) {
        ShowMessageBox(request.CheckedOnly ? QStringLiteral("No folder is checked: check the folders to search.")
                                           : QStringLiteral("The opened folder holds no messages to search."));
        return;
    }

    m_runGuard.SetProcessRunning(1);
    m_pFileViewer->ResetPreview();
    SendPreviewLocation(WriteBlankPreviewPage(m_state.GetWorkspacePath()));
    ShowOutputTab(EOutputTab::Log);
    DrainMessages();
    // The list no longer shows the selected folder's messages.
    m_hScanItem = nullptr;
    m_pFolderTree->SelectItem(nullptr);
    m_pMessageGrid->RemoveAll();
    m_pMessageGrid->ShowFolderColumn(true);
    const std::size_t nFolders = params.Folders.size();
    const QString strWhere = nFolders == 1           ? QStringLiteral("1 folder")
                             : request.CheckedOnly ? QStringLiteral("the %1 checked folders").arg(nFolders)
                                                   : QStringLiteral("all %1 folders").arg(nFolders);
    SendCaptionText(QStringLiteral("Search \"%1\"").arg(request.Text));
    SendLogLine(QStringLiteral("Searching %1 for \"%2\" in From, To, Subject and the body text")
                    .arg(strWhere, request.Text));
    ProgressBar()->setVisible(true);
    ProgressBar()->setRange(0, static_cast<int>(std::min<std::size_t>(nFolders, INT_MAX)));
    ProgressBar()->setValue(0);

    m_runGuard.BeginJob();
    const std::stop_token stop = m_runGuard.GetStopToken();
    auto pJob = std::make_unique<CSearchJob>(std::move(params));
    ConnectSearchJob(*pJob, stop);
    CSearchJob* pRun = pJob.get();
    if (!m_runGuard.GetWorkers().Start([pRun, stop] { pRun->Run(stop); })) {
        ShowProgress(false);
        m_runGuard.SetProcessRunning(0);
        return;
    }
    // The previous job has ended (the worker tracker let this one start), and every
    // signal it emitted has been handled (the window was not busy).
    m_pSearchJob = std::move(pJob);
}

void CMainFrame::ConnectSearchJob(CSearchJob& job, std::stop_token stop)
{
    CMessageListModel& model = m_pMessageGrid->GetModel();
    connect(&job, &CSearchJob::hitsReady, this, [this, &model, stop](const std::vector<CMessageRow>& vRows) {
        // Hits found before a confirmed Stop but not yet shown stay out: Stop takes
        // effect before the next hit the user sees, even within a batch.
        for (const CMessageRow& row : vRows) {
            if (stop.stop_requested() || m_runGuard.GetProcessRunning() == 0)
                return;
            model.QueueRow(row);
        }
    }, Qt::QueuedConnection);
    connect(&job, &CSearchJob::logEntry, this, [this](const CLogEntry& entry) { SendLogEntry(entry); },
            Qt::QueuedConnection);
    connect(&job, &CSearchJob::progress, this, [this](const QString& strCaption, int nPos) {
        m_pCaptionBar->SetText(strCaption);
        ProgressBar()->setValue(nPos);
    }, Qt::QueuedConnection);
    connect(&job, &CSearchJob::finished, this, [this](const CSearchCounts& counts) { EndSearch(counts); },
            Qt::QueuedConnection);
}

void CMainFrame::EndSearch(CSearchCounts counts)
{
    // Whatever ended the search, the hits found so far stay, the total and its box
    // come, and the running flag is cleared: the program never ends with it.
    m_pMessageGrid->GetModel().FlushQueuedRows();
    // The hits the user got: those found after a confirmed Stop were dropped.
    counts.Hits = m_pMessageGrid->GetRowCount();
    counts.Stopped = counts.Stopped || m_runGuard.IsStopRequested();
    const QString strTotal = FormatSearchTotal(counts);
    // The caption named the folder searched last; now it names what the list shows.
    m_pCaptionBar->SetText(QStringLiteral("Search \"%1\" [%2 found / %3 searched]")
                               .arg(m_searchLast.Text)
                               .arg(counts.Hits)
                               .arg(counts.Searched));
    ShowProgress(false);
    SendLogLine(strTotal);
    ShowJobEndBox(strTotal, EMessageIcon::None, EMessageButtons::Ok, kStrAppTitle);
    m_runGuard.SetProcessRunning(0);
}
