#pragma once
// The file-save dialog of the commands that write a file the user names (the log,
// the report). Tests put in a service of their own that answers with a path.

#include <QString>

class QWidget;

struct CSaveFileRequest {
    QString strFilter;         // one filter, e.g. "Text Files (*.TXT)"
    QString strDefaultSuffix;  // added when the name the user typed has none
};

class CFileDialogService {
public:
    virtual ~CFileDialogService();

    // Asks for the name of a file to write, confirming before an existing file is
    // replaced. Returns the chosen path, or an empty string when cancelled.
    virtual QString AskSaveFileName(QWidget* pOwner, const CSaveFileRequest& request);
};
