// The main window's part of the message preview: a click on a message row starts
// the preview worker, which hands the page and the header strip to the window.

#include "main_frame.h"

#include "orvane_tarnwick_app.h"
#include "orvane_web_browser.h"
#include "output_wnd.h"

#include <exception>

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
    // The preview is in the second tab: a click that leaves it hidden seems to do nothing.
    SendMessage(WM_SHOW_OUTPUT_TAB, COutputWnd::kViewerTab);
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
    // A message that breaks the preview (memory run out on a huge one, say) costs
    // its preview, never the program: one log line, and the panel stays reset.
    try {
        if (request)
            ShowPreparedPreview(*request, PreparePreview(*request, app.GetWorkspacePath()));
    } catch (const std::exception& error) {
        SendLogLine(QStringLiteral("The message could not be previewed: ") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        SendLogLine(QStringLiteral("The message could not be previewed: an unexpected error."));
    }
    app.SetProcessRunning(0);
}

void CMainFrame::ShowPreparedPreview(const CPreviewRequest& request, const CPreparedPreview& prepared)
{
    // A message that cannot be read shows nothing: the panel stays reset.
    if (!prepared.Read)
        return;
    SendUpdate([&] {
        m_pFileViewer->GetBrowser()->ShowPreparedPage(prepared.PagePath, prepared.Document);
        m_pFileViewer->update();
        m_pFileViewer->SetHeaderTexts(request.SubjectText, request.FromText, request.ToText, request.DateText);
        for (const QString& strName : prepared.AttachmentNames)
            m_pFileViewer->AddAttachment(strName);
    });
}
