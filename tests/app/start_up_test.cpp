// Start-up: one instance per machine, with real processes, the folder a start opens
// or hands to the running instance, and what InitInstance leaves behind.

#include "folder_handover.h"
#include "instance_guard.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"
#include "window_state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

// ORVANE_BIN_DIR is joined to the name by string-literal concatenation, so it has to expand to a
// string literal.
const QString kProbe = QStringLiteral(ORVANE_BIN_DIR "/orvane_instance_probe");
// Every wait on a process, socket or polled condition in these tests shares this bound, in
// milliseconds.
constexpr int kWaitMs = 60000;

// Starts the probe with an instance name, a settings folder and optionally a folder to open. The
// destructor kills it if it is still running, so a failed comparison that leaves the test early
// leaves no process behind.
class CProbe {
public:
    CProbe(const QString& strName, const QString& strFolder, const QString& strMailFolder = {})
    {
        m_Process.setProgram(kProbe);
        // The third argument is passed only when it is not empty, so an empty strMailFolder starts
        // the probe with no folder to open.
        m_Process.setArguments(strMailFolder.isEmpty() ? QStringList{strName, strFolder}
                                                       : QStringList{strName, strFolder, strMailFolder});
        // Separate channels keep standard error out of the lines that FirstLine and
        // readAllStandardOutput read.
        m_Process.setProcessChannelMode(QProcess::SeparateChannels);
        m_Process.start();
    }
    ~CProbe()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            // Waiting after kill reaps the child before the QProcess member is destroyed.
            m_Process.waitForFinished(kWaitMs);
        }
    }
    // Waits for the probe's first line of output.
    QByteArray FirstLine()
    {
        // Loops until a whole line is buffered. waitForReadyRead returns false on timeout or exit,
        // which ends the loop; readLine then returns whatever is buffered, possibly nothing, so
        // the caller's comparison fails instead of hanging.
        while (!m_Process.canReadLine() && m_Process.waitForReadyRead(kWaitMs)) {
        }
        return m_Process.readLine().trimmed();
    }
    QProcess m_Process;
};

// The source folder the probe keeping its settings in strFolder has stored last.
QString StoredSourceFolder(const QString& strFolder)
{
    // The path is built here by hand, so it has to agree with where the probe keeps its INI
    // settings under strFolder.
    const QSettings settings(strFolder + QStringLiteral("/OrvaneEMLtoNSFconvFullv2.0/Orvane EML to NSF Converter.conf"),
                             QSettings::IniFormat);
    // An absent key gives an empty string, which the polling comparisons keep retrying past until
    // their timeout.
    return settings.value(QStringLiteral("Window/SourceFolder")).toString();
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceIsToldAndEnds();
    void secondStartHandsItsFolderToTheRunningOne();
    void handedBytesMustNameOneFolder_data();
    void handedBytesMustNameOneFolder();
    void serverTakesOnlyAFolder();
    void startUpClearsLeftOverWorkspaceAndShowsTheWindowMaximised();
};

void TestStartUp::secondInstanceIsToldAndEnds()
{
    // A name of this test's own: a program running here is left alone.
    const QString strName = QStringLiteral("ORVANEEML2NSFCONV_EXE-test-%1").arg(::getpid());
    // The probes keep their settings in this temporary folder, which is deleted when the test
    // ends.
    const QTemporaryDir folder;

    CProbe first(strName, folder.path());
    // Waiting for "running" guarantees the first probe holds the name before the second one
    // starts.
    QCOMPARE(first.FirstLine(), QByteArray("running"));

    CProbe second(strName, folder.path());
    QVERIFY(second.m_Process.waitForFinished(kWaitMs));
    // When refused, the second start exits with 1 and prints the box text on standard output,
    // while the first probe keeps running.
    QCOMPARE(second.m_Process.exitCode(), 1);
    QCOMPARE(second.m_Process.readAllStandardOutput().trimmed(),
             QByteArray("box: Orvane EML to NSF Converter v2.0 | Another instance of application is already running"));
    QCOMPARE(first.m_Process.state(), QProcess::Running);

    // Released when the holder ends, also when it is killed.
    first.m_Process.kill();
    // On Unix, kill sends SIGKILL, so no clean-up code in the probe runs. A third start that still
    // gets "running" shows the name is freed when the process dies, not by its exit path.
    QVERIFY(first.m_Process.waitForFinished(kWaitMs));
    CProbe third(strName, folder.path());
    QCOMPARE(third.FirstLine(), QByteArray("running"));
    // The test expects the probe to end with code 0 once its standard input is closed.
    third.m_Process.closeWriteChannel();
    QVERIFY(third.m_Process.waitForFinished(kWaitMs));
    QCOMPARE(third.m_Process.exitCode(), 0);
}

void TestStartUp::secondStartHandsItsFolderToTheRunningOne()
{
    // The process ID keeps names apart across test programs, and the "-h" suffix keeps them apart
    // from the other tests in this one.
    const QString strName = QStringLiteral("ORVANEEML2NSFCONV_EXE-test-%1-h").arg(::getpid());
    const QTemporaryDir folder;
    // Both handed folders are created as real directories, since the handover takes only an
    // existing folder.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("first/Inbox")));
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("second")));
    const QString strFirst = folder.filePath(QStringLiteral("first"));
    const QString strSecond = folder.filePath(QStringLiteral("second"));

    // The folder given at start is opened once the window is up.
    CProbe first(strName, folder.path(), strFirst);
    QCOMPARE(first.FirstLine(), QByteArray("running"));
    // Polls until the running instance has stored the folder it was started with, which shows the
    // folder was opened.
    QTRY_COMPARE_WITH_TIMEOUT(StoredSourceFolder(folder.path()), strFirst, kWaitMs);

    // A second start with a folder hands it over silently and ends.
    CProbe second(strName, folder.path(), strSecond);
    QVERIFY(second.m_Process.waitForFinished(kWaitMs));
    QCOMPARE(second.m_Process.exitCode(), 0);
    // A handover prints nothing and exits 0, unlike the refusal in the test above.
    QCOMPARE(second.m_Process.readAllStandardOutput(), QByteArray());
    // Only the first probe is still alive, so the stored folder changing to strSecond shows that
    // the first probe opened the handed folder.
    QTRY_COMPARE_WITH_TIMEOUT(StoredSourceFolder(folder.path()), strSecond, kWaitMs);
    QCOMPARE(first.m_Process.state(), QProcess::Running);
    first.m_Process.closeWriteChannel();
    QVERIFY(first.m_Process.waitForFinished(kWaitMs));
    QCOMPARE(first.m_Process.exitCode(), 0);
}

// In each row every %1 is replaced with the temporary folder's encoded path before parsing. Only
// one absolute, existing directory followed by exactly one newline is taken.
void TestStartUp::handedBytesMustNameOneFolder_data()
{
    // "%1": an existing folder; "%1/f": a file in it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a folder") << QByteArray("%1\n") << true;
    QTest::newRow("no line end") << QByteArray("%1") << false;
    // Refused even though each line names the folder: only one line is allowed.
    QTest::newRow("two lines") << QByteArray("%1\n%1\n") << false;
    QTest::newRow("a file") << QByteArray("%1/f\n") << false;
    QTest::newRow("missing") << QByteArray("%1/gone\n") << false;
    // Refused although "." exists, because the path is relative.
    QTest::newRow("relative") << QByteArray(".\n") << false;
    // The explicit length 6 keeps the NUL byte, where the char* constructor would stop at it.
    QTest::newRow("NUL inside") << QByteArray("%1\0/x\n", 6) << false;
    QTest::newRow("empty") << QByteArray("\n") << false;
    // The kMaxHandoverBytes extra slashes push the size past the limit while still naming the same
    // folder on POSIX, so only the size rule can refuse this row.
    QTest::newRow("too long") << QByteArray("%1") + QByteArray(kMaxHandoverBytes, '/') + "\n" << false;
}

void TestStartUp::handedBytesMustNameOneFolder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    const QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("f")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // encodeName gives the file system's bytes for the path, the form the handover carries.
    const QByteArray strPath = QFile::encodeName(folder.path());
    // replace changes every %1, so the two-line row gets the path twice.
    bytes.replace("%1", strPath);

    const std::optional<QString> handed = ParseHandedFolder(bytes);
    QCOMPARE(handed.has_value(), taken);
    // The result must equal the path as QTemporaryDir reports it, with the newline dropped.
    if (taken)
        QCOMPARE(*handed, folder.path());
}

void TestStartUp::serverTakesOnlyAFolder()
{
    const QTemporaryDir folder;
    // The socket file lives inside the temporary folder, so test runs on the same machine never
    // share it.
    const QString strServer = folder.filePath(QStringLiteral("h.socket"));
    CFolderHandoverServer server;
    QVERIFY(server.Listen(strServer));
    // The spy records each folderReceived emission together with its QString argument.
    QSignalSpy received(&server, &CFolderHandoverServer::folderReceived);
    // Not a folder: dropped. It arrives first, so a server that took it would report it first.
    QLocalSocket other;
    other.connectToServer(strServer);
    QVERIFY(other.waitForConnected(kWaitMs));
    // Sends the socket file's own path, which exists but is not a directory, so the server must
    // drop it.
    other.write(QFile::encodeName(folder.filePath(QStringLiteral("h.socket"))) + '\n');
    QVERIFY(other.waitForBytesWritten(kWaitMs));
    other.disconnectFromServer();

    // HandFolderOver with its default timeout must succeed, and the spy must then hold exactly one
    // emission, carrying the real folder.
    QVERIFY(HandFolderOver(strServer, folder.path()));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kWaitMs);
    QCOMPARE(received.front().front().toString(), folder.path());
    // Nobody listening: the second start falls back to telling the user.
    QVERIFY(!HandFolderOver(folder.filePath(QStringLiteral("none.socket")), folder.path(), 1000));
}

void TestStartUp::startUpClearsLeftOverWorkspaceAndShowsTheWindowMaximised()
{
    const QTemporaryDir folder;
    // Get returns the application object that RunAppTest built before running the tests, so
    // InitInstance runs on that shared object.
    COrvaneTarnwickApp& app = *COrvaneTarnwickApp::Get();
    // The workspace path ends in a slash, which is why the planted file's relative name is
    // appended directly.
    const QString strLeftOver = CWindowState(folder.path()).GetWorkspacePath();
    QVERIFY(QDir(strLeftOver).mkpath(QStringLiteral("old")));
    QFile file(strLeftOver + QStringLiteral("old/Tmp9.mht"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The guard takes a name unique to this process, so no other holder exists and InitInstance
    // can go on.
    const CInstanceGuard guard(QStringLiteral("ORVANEEML2NSFCONV_EXE-test-%1-b").arg(::getpid()).toStdString());
    QVERIFY(!guard.AnotherInstanceRuns());
    QVERIFY(app.InitInstance(guard, folder.path()));

    // The whole workspace folder is removed, not only the file planted in it.
    QVERIFY(!QFileInfo::exists(strLeftOver));
    CMainFrame* pFrame = app.GetMainFrame();
    QVERIFY(pFrame != nullptr);
    QVERIFY(pFrame->isVisible());
    QVERIFY(pFrame->windowState() & Qt::WindowMaximized);
    QCOMPARE(pFrame->windowTitle(), QStringLiteral("Orvane EML to NSF Converter"));
    // Right after start-up, the frame's run guard reports nothing running.
    QCOMPARE(pFrame->GetRunGuard().GetProcessRunning(), 0);
}

ORVANE_APP_TEST_MAIN(TestStartUp)
#include "start_up_test.moc"
