#include "orvane_tarnwick_app.h"

#include "app_settings.h"
#include "app_texts.h"
#include "folder_handover.h"
#include "instance_guard.h"
#include "main_frame.h"
#include "orvane_static_viewer.h"
#include "orvane_web_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QTimer>

COrvaneTarnwickApp::COrvaneTarnwickApp(int& argc, char** argv)
    : QApplication(argc, argv), m_pStartupMessageBox(std::make_unique<CMessageBoxService>())
{
    setOrganizationName(kStrSettingsOrganization);
    setApplicationName(kStrAppTitle);
    setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    setDesktopFileName(kStrDesktopFileName);
    setWindowIcon(QIcon(QStringLiteral(":/icons/orvane-eml2nsf.svg")));
}

COrvaneTarnwickApp::~COrvaneTarnwickApp() = default;

COrvaneTarnwickApp* COrvaneTarnwickApp::Get()
{
    return qobject_cast<COrvaneTarnwickApp*>(QCoreApplication::instance());
}

void COrvaneTarnwickApp::SetMessageBoxService(std::unique_ptr<CMessageBoxService> pService)
{
    if (pService)
        m_pStartupMessageBox = std::move(pService);
}

bool COrvaneTarnwickApp::InitInstance(const CInstanceGuard& guard, const QString& strTempFolder)
{
    // The settings' organisation and application name are set by the constructor.
    if (guard.AnotherInstanceRuns()) {
        if (!m_strStartFolder.isEmpty()
            && HandFolderOver(QFile::decodeName(QByteArray::fromStdString(guard.GetHandoverPath())), m_strStartFolder)) {
            m_bHandedOver = true;
            return false;
        }
        m_pStartupMessageBox->Show(nullptr, {QStringLiteral("Another instance of application is already running"),
                                             kStrMessageCaption, EMessageIcon::Information,
                                             EMessageButtons::Ok});
        return false;
    }
    m_pMainFrame = std::make_unique<CMainFrame>(std::move(m_pStartupMessageBox), strTempFolder);
    // The user's last choices prefill the dialogs; a temp folder given here wins.
    LoadWindowSettings(m_pMainFrame->GetState());
    if (!strTempFolder.isEmpty())
        m_pMainFrame->GetState().SetTempFolderPath(strTempFolder);
    // What an earlier run left goes before the window writes anything there.
    m_pMainFrame->GetState().ClearWorkspace();
    m_pMainFrame->GetState().ClearLeftoverWorkspaces();
    // The look of every window and tooltip is applied by the main window's creation.
    if (!m_pMainFrame->Create()) {
        m_pMainFrame.reset();
        return false;
    }
    // Maximised also where no window manager acts on the request: the window
    // first takes the screen's available area itself.
    if (const QScreen* pScreen = m_pMainFrame->screen())
        m_pMainFrame->setGeometry(pScreen->availableGeometry());
    m_pMainFrame->show();
    m_pMainFrame->showMaximized();
    // Once the window is on screen: the preview engine's start-up wait falls here,
    // not into the first listing.
    QTimer::singleShot(0, m_pMainFrame.get(), [pFrame = m_pMainFrame.get()] {
        pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->ShowBlankPage();
    });
    ListenForFolders(guard);
    if (!m_strStartFolder.isEmpty()) {
        QTimer::singleShot(0, m_pMainFrame.get(), [pFrame = m_pMainFrame.get(), strFolder = m_strStartFolder] {
            pFrame->OpenOutsideFolder(strFolder);
        });
    }
    return true;
}

void COrvaneTarnwickApp::SetStartFolder(const QString& strFolder)
{
    // the running instance has a working folder of its own
    m_strStartFolder = strFolder.isEmpty() ? QString() : QFileInfo(strFolder).absoluteFilePath();
}

void COrvaneTarnwickApp::ListenForFolders(const CInstanceGuard& guard)
{
    auto pServer = std::make_unique<CFolderHandoverServer>();
    if (!pServer->Listen(QFile::decodeName(QByteArray::fromStdString(guard.GetHandoverPath()))))
        return;  // a second start then tells the user that this one runs, as without a folder
    connect(pServer.get(), &CFolderHandoverServer::folderReceived, m_pMainFrame.get(),
            [pFrame = m_pMainFrame.get()](const QString& strFolder) {
                pFrame->activateWindow();
                pFrame->raise();
                pFrame->OpenOutsideFolder(strFolder);
            });
    m_pHandoverServer = std::move(pServer);
}
