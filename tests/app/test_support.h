#pragma once
// What the shell's tests share: services that answer message boxes and file
// dialogs and record what was asked, and the main() that makes the application
// object every test needs.

#include "file_dialog_service.h"
#include "message_box_service.h"
#include "test_files.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct CShownMessageBox {
    CMessageBoxRequest request;
    QThread* pThread = nullptr;  // the thread that showed it
};

// Answers boxes from a queue of answers (Ok for an Ok box, else No when the
// queue is empty) and records every box. Shared with the test through a
// shared_ptr, since the window owns the service it is given.
// A box whose text begins with m_strHookText first runs m_fnHook, once (on the window's
// thread, while whoever asked for the box waits).
class CRecordingMessageBoxes {
public:
    std::deque<EMessageResult> m_Answers;
    std::vector<CShownMessageBox> m_Shown;
    QString m_strHookText;
    std::function<void()> m_fnHook;
    int m_nClosed = 0;  // boxes the program closed while they were up (CloseShown)
    [[nodiscard]] std::unique_ptr<CMessageBoxService> MakeService();
    // How many boxes showed strText.
    [[nodiscard]] int Count(const QString& strText) const;
};

class CAnsweringFileDialogs {
public:
    QString m_strAnswer;  // the path the "user" picks in any dialog; empty: cancelled
    std::vector<CSaveFileRequest> m_Asked;
    std::vector<COpenFileRequest> m_OpenAsked;
    // Folders picked in turn by the folder choosers; when none are left, m_strAnswer.
    std::deque<QString> m_FolderAnswers;
    std::vector<CFolderRequest> m_FoldersAsked;
    [[nodiscard]] std::unique_ptr<CFileDialogService> MakeService();
};

// Collects the URLs that QDesktopServices::openUrl would open.
class CUrlRecorder : public QObject {
    Q_OBJECT
public:
    CUrlRecorder();
    ~CUrlRecorder() override;
    QList<QUrl> m_Opened;
public slots:
    void Open(const QUrl& url) { m_Opened.push_back(url); }
};

class CMainFrame;

// The lines frame's log got from line nFrom on.
[[nodiscard]] QStringList LogLines(const CMainFrame& frame, int nFrom = 0);

int RunAppTest(QObject& test, int argc, char** argv);

#define ORVANE_APP_TEST_MAIN(TestClass)            \
    int main(int argc, char** argv)                \
    {                                              \
        TestClass test;                            \
        return RunAppTest(test, argc, argv);       \
    }
