// The main window's part of the message preview: a click on a message row starts
// the preview worker, which hands the page and the header strip to the window.

#include "main_frame.h"

#include "orvane_tarnwick_app.h"

void CMainFrame::InstallPreviewHandlers()
{
    SetPreviewPageHandler([this](const QString& strPath) { m_pFileViewer->ShowPreviewFile(strPath); });
    SetActionHandler(static_cast<int>(WM_MESSAGE_ROW_CLICKED),
                     [this](WPARAM wParam, LPARAM lParam) { return OnMessageRowClicked(wParam, lParam); });
}

LRESULT CMainFrame::OnMessageRowClicked(WPARAM wParam, LPARAM)
{
    COrvaneTarnwickApp& app = *COrvaneTarnwickApp::Get();
    m_nPreviewRowId = static_cast<int>(wParam);
    app.SetProcessRunning(1);
    // Removes the pages of the previous preview and of the listed folder.
    app.ClearWorkspace();
    m_pFileViewer->ResetPreview();
    std::optional<CPreviewRequest> request;
    if (m_fnPreviewRequest)
        request = m_fnPreviewRequest(m_nPreviewRowId);
    if (!m_workers.Start([this, request = std::move(request)] { PreviewWorker(request); })) {
        app.SetProcessRunning(0);
        return 0;
    }
    return 1;
}

void CMainFrame::PreviewWorker(const std::optional<CPreviewRequest>& request)
{
    COrvaneTarnwickApp& app = *COrvaneTarnwickApp::Get();
    if (request) {
        const CPreparedPreview prepared = PreparePreview(*request, app.GetWorkspacePath());
        // A message that cannot be read shows nothing: the panel stays reset.
        if (prepared.Read) {
            SendPreviewLocation(prepared.PagePath);
            SendUpdate([&] {
                m_pFileViewer->SetHeaderTexts(request->SubjectText, request->FromText, request->ToText,
                                              request->DateText);
                for (const QString& strName : prepared.AttachmentNames)
                    m_pFileViewer->AddAttachment(strName);
            });
        }
    }
    app.SetProcessRunning(0);
}
