// Folders that reach the window from outside its dialogs: the program's argument, a
// folder dropped on the window, a folder a second start hands over.

#include "main_frame.h"

#include "app_settings.h"
#include "app_texts.h"

#include <QFileInfo>

bool CMainFrame::OpenOutsideFolder(const QString& strFolder)
{
    if (RefuseWhileBusy())
        return false;
    if (strFolder.isEmpty() || !QFileInfo(strFolder).isDir()) {
        ShowMessageBox(QStringLiteral("Please select valid folder path."));
        return false;
    }
    m_state.SetSourceFolderPath(strFolder);
    SaveWindowSettings(m_state);
    OpenSourceFolder(strFolder);
    return true;
}
