#pragma once
// The one application object: starts the program (InitInstance). What the
// commands share (the running flag, folders, options, workspace) is the main
// window's.

#include "message_box_service.h"

#include <QApplication>
#include <QString>

#include <memory>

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

private:
    std::unique_ptr<CMessageBoxService> m_pStartupMessageBox;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};
