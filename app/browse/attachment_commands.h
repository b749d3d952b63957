#pragma once
// What the preview panel's attachment requests do: open a private read-only copy
// with the desktop's application, save one attachment where the user says, or save
// all of them into a folder. Runs on the window's thread over the attachments the
// preview job already took out of the message: nothing is read or parsed again.
// A type that could run as a program is never opened: it is saved instead, and the
// user is told why.

#include "message_box_service.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class CFileDialogService;
class COrvaneStaticViewer;
struct CStoredAttachment;

// What the commands need of the window, given as calls so that tests can see them.
struct CAttachmentCommandHooks {
    std::function<CFileDialogService&()> FileDialogs;  // the window's dialogs, asked for each use
    std::function<void(const QString& strText, EMessageIcon eIcon)> ShowBox;
    std::function<bool(const QUrl& url)> OpenUrl;      // the desktop's default application; false: none opened it
    std::function<QString()> OpenedCopiesPath;         // ends with "/"; empty when there is none
    std::function<void(const QString& strLine)> Log;
};

class CAttachmentCommands : public QObject {
    Q_OBJECT
public:
    // Serves pPanel's requests; a child of pPanel, living as long as it.
    CAttachmentCommands(COrvaneStaticViewer* pPanel, CAttachmentCommandHooks hooks);

    // Opens the attachment at nIndex of the panel's attachments (an executable type
    // is saved instead). An index out of range does nothing.
    void OpenAttachment(int nIndex);
    // Asks for a file name (the attachment's name prefilled, replacing asked for by
    // the dialog) and writes the attachment there.
    void SaveAttachment(int nIndex);
    // Asks for a folder and writes every attachment into it under its name, never
    // replacing a file; the log names each file written.
    void SaveAllAttachments();

private:
    [[nodiscard]] const CStoredAttachment* FindAttachment(int nIndex) const;
    void Report(const QString& strText);

    COrvaneStaticViewer* m_pPanel;
    CAttachmentCommandHooks m_hooks;
};
