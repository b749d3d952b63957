// The main window's part of the message preview: a click on a message row starts a
// CPreviewJob, whose signals hand the finished view and the header strip to the panel.

#include "main_frame.h"

#include "orvane_web_browser.h"
#include "output_wnd.h"

#include "preview_job.h"

#include <memory>

void CMainFrame::InstallPreviewHandlers()
{
    SetPreviewPageHandler([this](const QString& strPath) { m_pFileViewer->ShowPreviewFile(strPath); });
    SetActionHandler(static_cast<int>(WM_MESSAGE_ROW_CLICKED),
                     [this](WPARAM wParam, LPARAM lParam) { return OnMessageRowClicked(wParam, lParam); });
}

LRESULT CMainFrame::OnMessageRowClicked(WPARAM wParam, LPARAM)
{
    m_nPreviewRowId = static_cast<int>(wParam);
    m_runGuard.SetProcessRunning(1);
    // Removes the pages of the previous preview and of the listed folder.
    m_state.ClearWorkspace();
    m_pFileViewer->ResetPreview();
    // The preview is in the second tab: a click that leaves it hidden seems to do nothing.
    SendMessage(WM_SHOW_OUTPUT_TAB, COutputWnd::kViewerTab);
    std::optional<CPreviewRequest> request;
    if (m_fnPreviewRequest)
        request = m_fnPreviewRequest(m_nPreviewRowId);
    auto pJob = std::make_unique<CPreviewJob>(CPreviewParams{std::move(request), m_state.GetWorkspacePath(), m_state.GetReadOptions()});
    ConnectPreviewJob(*pJob);
    CPreviewJob* pRun = pJob.get();
    if (!m_runGuard.GetWorkers().Start([pRun] { pRun->Run(); })) {
        m_runGuard.SetProcessRunning(0);
        return 0;
    }
    // The previous preview has ended and its signals have been handled (the window
    // was not busy).
    m_pPreviewJob = std::move(pJob);
    return 1;
}

void CMainFrame::ConnectPreviewJob(CPreviewJob& job)
{
    connect(&job, &CPreviewJob::prepared, this, [this](const CPreviewRequest& request, const CPreparedPreview& prepared) {
        m_pFileViewer->GetBrowser()->ShowPreparedPage(prepared.PagePath, prepared.Document);
        m_pFileViewer->update();
        m_pFileViewer->SetHeaderTexts(request.SubjectText, request.FromText, request.ToText, request.DateText);
        for (const QString& strName : prepared.AttachmentNames)
            m_pFileViewer->AddAttachment(strName);
    }, Qt::QueuedConnection);
    connect(&job, &CPreviewJob::logEntry, this, [this](const CLogEntry& entry) { SendLogEntry(entry); },
            Qt::QueuedConnection);
    connect(&job, &CPreviewJob::finished, this, [this] { m_runGuard.SetProcessRunning(0); },
            Qt::QueuedConnection);
}
