// The Export command: the message list, as the grid shows it, saved as an HTML report
// the user names and then opened in the user's browser.

#include "main_frame.h"

#include "html_report_grid.h"
#include "orvane_grid_ctrl.h"
#include "output_wnd.h"

#include <QUrl>

void CMainFrame::OnExport()
{
    // Refused while busy by the window (RunAction) before this runs.
    if (m_pMessageGrid->GetRowCount() == 0) {
        ShowMessageBox(kStrHtmlReportNoItems);
        return;
    }
    const QString strPath = m_pFileDialog->AskSaveFileName(this, kHtmlReportSaveRequest);
    if (strPath.isEmpty()) {
        m_runGuard.SetProcessRunning(0);
        ShowMessageBox(kStrHtmlReportNoPath);
        return;
    }
    m_runGuard.SetProcessRunning(1);
    ShowOutputTab(EOutputTab::Log);
    const CHtmlReportStatus status = WriteHtmlReport(strPath, ReadHtmlReportTable(*m_pMessageGrid));
    if (!status.Written) {
        m_runGuard.SetProcessRunning(0);
        SendLogLine(status.Reason);
        ShowMessageBox(kStrHtmlReportFailed);
        return;
    }
    m_runGuard.SetProcessRunning(0);
    ShowMessageBox(kStrHtmlReportSaved);
    (void)m_fnOpenUrl(QUrl::fromLocalFile(strPath));
}
