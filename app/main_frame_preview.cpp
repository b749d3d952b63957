// The main window's part of the message preview: a click on a message row starts a
// CPreviewJob, whose signals hand the finished view and the header strip to the panel.

#include "main_frame.h"

#include "attachment_commands.h"
#include "output_wnd.h"

#include "preview_job.h"

#include <memory>

void CMainFrame::InstallPreviewHandlers()
{
    SetPreviewPageHandler([this](const QString& strPath) { m_pFileViewer->ShowPreviewFile(strPath); });
    // A child of the panel: opens and saves the previewed message's attachments.
    new CAttachmentCommands(m_pFileViewer, CAttachmentCommandHooks{
        [this]() -> CFileDialogService& { return *m_pFileDialog; },
        [this](const QString& strText, EMessageIcon eIcon) { ShowMessageBox(strText, eIcon); },
        [this](const QUrl& url) { return m_fnOpenUrl(url); },
        [this] { return m_state.GetOpenedCopiesPath(); },
        [this](const QString& strLine) { SendLogLine(strLine); }});
}

void CMainFrame::OnRowActivated(int nRowId)
{
    RunAction(EWindowAction::RowClick, [this, nRowId] { OnMessageRowClicked(nRowId); });
}

void CMainFrame::OnRowCurrent(int nRowId)
{
    // The keys only walked past the row: no box asks the user to stop the work.
    if (!IsBusy())
        OnRowActivated(nRowId);
}

bool CMainFrame::OnMessageRowClicked(int nRowId)
{
    m_nPreviewRowId = nRowId;
    m_runGuard.SetProcessRunning(1);
    // Removes the pages of the previous preview and of the listed folder.
    m_state.ClearWorkspace();
    m_pFileViewer->ResetPreview();
    // The preview is in the second tab: a click that leaves it hidden seems to do nothing.
    ShowOutputTab(EOutputTab::Viewer);
    std::optional<CPreviewRequest> request;
    if (m_fnPreviewRequest)
        request = m_fnPreviewRequest(m_nPreviewRowId);
    auto pJob = std::make_unique<CPreviewJob>(CPreviewParams{std::move(request), m_state.GetWorkspacePath(), m_state.GetReadOptions()});
    ConnectPreviewJob(*pJob);
    CPreviewJob* pRun = pJob.get();
    if (!m_runGuard.GetWorkers().Start([pRun] { pRun->Run(); })) {
        m_runGuard.SetProcessRunning(0);
        return false;
    }
    // The previous preview has ended and its signals have been handled (the window
    // was not busy).
    m_pPreviewJob = std::move(pJob);
    return true;
}

void CMainFrame::ConnectPreviewJob(CPreviewJob& job)
{
    connect(&job, &CPreviewJob::prepared, m_pFileViewer, &COrvaneStaticViewer::ShowPreparedPreview,
            Qt::QueuedConnection);
    connect(&job, &CPreviewJob::logEntry, this, [this](const CLogEntry& entry) { SendLogEntry(entry); },
            Qt::QueuedConnection);
    connect(&job, &CPreviewJob::finished, this, [this] { m_runGuard.SetProcessRunning(0); },
            Qt::QueuedConnection);
}
