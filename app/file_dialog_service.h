#pragma once
// The file dialogs: the file-save dialog of the commands that write a file the user
// names (the log, the report) and the folder chooser of the source folder dialog.
// Tests put in a service of their own that answers with a path.

#include <QString>

class QWidget;

struct CSaveFileRequest {
    QString strFilter;         // one filter, e.g. "Text Files (*.TXT)"
    QString strDefaultSuffix;  // added when the name the user typed has none
};

struct CFolderRequest {
    QString strTitle;
    bool bAllowNewFolder = false;  // the chooser offers to make a new folder
};

class CFileDialogService {
public:
    virtual ~CFileDialogService();

    // Asks for the name of a file to write, confirming before an existing file is
    // replaced. Returns the chosen path, or an empty string when cancelled.
    virtual QString AskSaveFileName(QWidget* pOwner, const CSaveFileRequest& request);
    // Asks for an existing folder. Returns its path as chosen, or an empty string
    // when cancelled.
    virtual QString AskFolder(QWidget* pOwner, const CFolderRequest& request);
};
