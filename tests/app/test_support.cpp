/*
 * Implements the recording message-box service, the answering file-dialog service, the URL
 * recorder and the shared test main. Each service holds only a reference to the owner object that
 * made it, so the owner has to outlive any window given the service. Tests queue answers and read
 * back what was shown or asked through that owner. RunAppTest isolates settings and builds the
 * single application object before any test slot runs.
 */
#include "test_support.h"

#include "log_list.h"
#include "main_frame.h"
#include "output_wnd.h"
#include "orvane_tarnwick_app.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

class CRecordingService : public CMessageBoxService {
public:
    explicit CRecordingService(CRecordingMessageBoxes& owner) : m_Owner(owner) {}
    EMessageResult Show(QWidget*, const CMessageBoxRequest& request) override
    {
        // The box is recorded first, with the thread that showed it, so it counts even when a hook
        // runs or the answer comes from a close.
        m_Owner.m_Shown.push_back({request, QThread::currentThread()});
        // Remembering the close count lets a CloseShown call made during the hook count as closing
        // this box.
        const int nClosedBefore = m_Owner.m_nClosed;
        if (m_Owner.m_fnHook && request.Text.startsWith(m_Owner.m_strHookText)) {
            // exchange empties the hook before calling it, so it fires only once even if the hook
            // brings up another matching box.
            const std::function<void()> fnHook = std::exchange(m_Owner.m_fnHook, {});
            fnHook();
        }
        // Ok-only boxes take nothing from the queue, so the queued answers stay for boxes that ask
        // a question.
        if (request.Buttons == EMessageButtons::Ok)
            return EMessageResult::Ok;
        // Closed by the program while it was up: as if closed without a choice.
        if (m_Owner.m_nClosed != nClosedBefore)
            return EMessageResult::No;
        if (m_Owner.m_Answers.empty())
            return EMessageResult::No;
        const EMessageResult eAnswer = m_Owner.m_Answers.front();
        m_Owner.m_Answers.pop_front();
        return eAnswer;
    }

    // Only counts the close; Show turns a change in the count into a No answer.
    void CloseShown() override { ++m_Owner.m_nClosed; }

private:
    CRecordingMessageBoxes& m_Owner;
};

class CAnsweringService : public CFileDialogService {
public:
    explicit CAnsweringService(CAnsweringFileDialogs& owner) : m_Owner(owner) {}
    QString AskSaveFileName(QWidget*, const CSaveFileRequest& request) override
    {
        m_Owner.m_Asked.push_back(request);
        return m_Owner.m_strAnswer;
    }
    QString AskOpenFileName(QWidget*, const COpenFileRequest& request) override
    {
        m_Owner.m_OpenAsked.push_back(request);
        return m_Owner.m_strAnswer;
    }
    QString AskFolder(QWidget*, const CFolderRequest& request) override
    {
        m_Owner.m_FoldersAsked.push_back(request);
        // Folder choosers use their own queue first and then fall back to m_strAnswer, where an
        // empty answer means cancelled.
        if (m_Owner.m_FolderAnswers.empty())
            return m_Owner.m_strAnswer;
        QString strAnswer = m_Owner.m_FolderAnswers.front();
        m_Owner.m_FolderAnswers.pop_front();
        return strAnswer;
    }

private:
    CAnsweringFileDialogs& m_Owner;
};

// URLs with these schemes reach the recorder; any other scheme gets QDesktopServices' own
// handling.
const char* const kUrlSchemes[] = {"file", "https", "http", "mailto"};

}  // namespace

std::unique_ptr<CMessageBoxService> CRecordingMessageBoxes::MakeService()
{
    return std::make_unique<CRecordingService>(*this);
}

int CRecordingMessageBoxes::Count(const QString& strText) const
{
    return static_cast<int>(std::count_if(m_Shown.begin(), m_Shown.end(),
                                          [&](const CShownMessageBox& box) { return box.request.Text == strText; }));
}

std::unique_ptr<CFileDialogService> CAnsweringFileDialogs::MakeService()
{
    return std::make_unique<CAnsweringService>(*this);
}

CUrlRecorder::CUrlRecorder()
{
    // Registers the Open slot by name for each scheme; the destructor removes the same handlers,
    // so none points at a destroyed recorder.
    for (const char* pScheme : kUrlSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(pScheme), this, "Open");
}

CUrlRecorder::~CUrlRecorder()
{
    for (const char* pScheme : kUrlSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(pScheme));
}

QStringList LogLines(const CMainFrame& frame, int nFrom)
{
    QStringList lines;
    const std::vector<QString> all = frame.GetOutputWnd()->GetLogList()->GetLog().GetLines();
    // Copies lines from nFrom to the end. An nFrom at or past the end gives an empty list, and a
    // negative one becomes a huge size_t, which also gives an empty list.
    for (std::size_t n = static_cast<std::size_t>(nFrom); n < all.size(); ++n)
        lines.push_back(all[n]);
    return lines;
}

int RunAppTest(QObject& test, int argc, char** argv)
{
    // Test mode makes QStandardPaths use test locations instead of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    // Each test program keeps its settings apart, so programs run side by side.
    const QTemporaryDir settingsFolder;
    // settingsFolder lives until qExec returns, so every test's settings go to it and are deleted
    // afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    // The application object exists for the whole of qExec, which tests rely on when they fetch it
    // through COrvaneTarnwickApp::Get.
    COrvaneTarnwickApp app(argc, argv);
    return QTest::qExec(&test, argc, argv);
}
