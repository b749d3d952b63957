#pragma once
// The one application object: starts the program (InitInstance). What the
// commands share (the running flag, folders, options, workspace) is the main
// window's.

#include "message_box_service.h"

#include <QApplication>
#include <QString>

#include <memory>

class CFolderHandoverServer;
class CInstanceGuard;
class CMainFrame;

class COrvaneTarnwickApp : public QApplication {
    Q_OBJECT
public:
    // Sets the program's identity: organisation and application name (the
    // settings' place) and the desktop file name (the window icon's entry).
    COrvaneTarnwickApp(int& argc, char** argv);
    ~COrvaneTarnwickApp() override;

    // The application object; null before it is made.
    [[nodiscard]] static COrvaneTarnwickApp* Get();

    // The message box service until the main window exists; the window then owns
    // it. Call before InitInstance; by default boxes are QMessageBoxes.
    void SetMessageBoxService(std::unique_ptr<CMessageBoxService> pService);

    // Starts the program: refuses a second instance (false, after telling the
    // user), clears a left-over workspace, applies the look and shows the main
    // window maximised. False ends the process. strTempFolder is the window's temp
    // folder; empty means the system temp folder.
    [[nodiscard]] bool InitInstance(const CInstanceGuard& guard, const QString& strTempFolder = {});

    // Null before InitInstance has made it.
    [[nodiscard]] CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }

    // A folder to open once the window is up (the program's argument); set before
    // InitInstance. When another instance runs, InitInstance hands it to that one
    // instead of telling the user, and HandedFolderOver says so.
    void SetStartFolder(const QString& strFolder);
    [[nodiscard]] bool HandedFolderOver() const { return m_bHandedOver; }

private:
    // Opens what a second start hands over, from now on.
    void ListenForFolders(const CInstanceGuard& guard);

    std::unique_ptr<CMessageBoxService> m_pStartupMessageBox;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CFolderHandoverServer> m_pHandoverServer;
    QString m_strStartFolder;  // absolute; empty: none
    bool m_bHandedOver = false;
};
