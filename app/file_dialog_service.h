#pragma once
// The file dialogs: the save dialog of the commands that write a file the user names
// (the log, the report), the open dialog and the folder choosers of the source folder
// and output options dialogs. Tests put in a service of their own that answers with a path.

#include "file_requests.h"

#include <QString>

class QWidget;

class CFileDialogService {
public:
    virtual ~CFileDialogService();

    // Asks for the name of a file to write, confirming before an existing file is
    // replaced. Returns the chosen path, or an empty string when cancelled.
    virtual QString AskSaveFileName(QWidget* pOwner, const CSaveFileRequest& request);
    // Asks for an existing file. Returns its path, or an empty string when cancelled.
    virtual QString AskOpenFileName(QWidget* pOwner, const COpenFileRequest& request);
    // Asks for an existing folder. Returns its path as chosen, or an empty string
    // when cancelled.
    virtual QString AskFolder(QWidget* pOwner, const CFolderRequest& request);
};
