// The Open command: the source and temp folders from dialog 325, then a fresh start
// on them: viewer, tree, message list and workspace emptied, the first log lines,
// and the folder tree filled on the window's thread.

#include "main_frame.h"

#include "app_settings.h"
#include "file_setting_dlg.h"
#include "file_view.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "orvane_web_browser.h"
#include "output_wnd.h"
#include "skipped_files_log.h"

#include <QFile>

#include <string>
#include <vector>

void CMainFrame::OnOpen()
{
    // Refused while busy by the window (RunAction) before this runs.
    {
        COrvaneFileSettingDlg dialog(*this, m_state, *m_pFileDialog);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    SaveWindowSettings(m_state);
    OpenSourceFolder(m_state.GetSourceFolderPath());
}

void CMainFrame::OpenSourceFolder(const QString& strFolder)
{
    m_runGuard.SetProcessRunning(1);
    m_pFileViewer->ResetPreview();
    // The last preview belongs to the folder being closed.
    m_pFileViewer->GetBrowser()->ShowBlankPage();
    m_pFileView->ClearTree();
    m_hScanItem = nullptr;  // its handle went with the tree
    ClearMessageList();
    m_pMessageGrid->viewport()->update();
    m_state.ClearWorkspace();
    ShowOutputTab(EOutputTab::Log);
    SendCaptionText(strFolder);
    SendLogEntry(CLogEntry::Make(ELogEntryKind::SourceFolderSelected, strFolder));
    SendLogEntry(CLogEntry::Make(ELogEntryKind::ConversionStarts));
    ShowProgress(true);
    SetProgressPos(0);
    SetProgressRange(0, 1000);
    StartActivityTimer();
    m_pFileView->GetFolderTree().SetMessageFileRule(m_state.GetMessageFileRule());
    std::vector<std::string> vFoldersNotRead;
    m_pFileView->FillFolderTree(QFile::encodeName(strFolder).toStdString(), &vFoldersNotRead);
    KillActivityTimer();
    ShowProgress(false);
    m_runGuard.SetProcessRunning(0);
    // a folder that could not be listed loses its messages: the user must know
    for (const std::string& strPath : vFoldersNotRead)
        SendLogEntry(CLogEntry::Make(ELogEntryKind::FolderNotRead, QFile::decodeName(QByteArray::fromStdString(strPath))));
    for (CLogEntry& entry : ListSkippedFiles(m_pFileView->GetFolderTree()))
        SendLogEntry(entry);
    SendLogLine(QStringLiteral("Select folder to see list of eml items."));
}
