// Start-up: one instance per machine, with real processes, and what InitInstance
// leaves behind.

#include "instance_guard.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"
#include "window_state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

const QString kProbe = QStringLiteral(ORVANE_BIN_DIR "/orvane_instance_probe");
constexpr int kWaitMs = 60000;

class CProbe {
public:
    CProbe(const QString& strName, const QString& strFolder)
    {
        m_Process.setProgram(kProbe);
        m_Process.setArguments({strName, strFolder});
        m_Process.setProcessChannelMode(QProcess::SeparateChannels);
        m_Process.start();
    }
    ~CProbe()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished(kWaitMs);
        }
    }
    // Waits for the probe's first line of output.
    QByteArray FirstLine()
    {
        while (!m_Process.canReadLine() && m_Process.waitForReadyRead(kWaitMs)) {
        }
        return m_Process.readLine().trimmed();
    }
    QProcess m_Process;
};

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceIsToldAndEnds();
    void startUpClearsLeftOverWorkspaceAndShowsTheWindowMaximised();
};

void TestStartUp::secondInstanceIsToldAndEnds()
{
    // A name of this test's own: a program running here is left alone.
    const QString strName = QStringLiteral("ORVANEEML2NSFCONV_EXE-test-%1").arg(::getpid());
    const QTemporaryDir folder;

    CProbe first(strName, folder.path());
    QCOMPARE(first.FirstLine(), QByteArray("running"));

    CProbe second(strName, folder.path());
    QVERIFY(second.m_Process.waitForFinished(kWaitMs));
    QCOMPARE(second.m_Process.exitCode(), 1);
    QCOMPARE(second.m_Process.readAllStandardOutput().trimmed(),
             QByteArray("box: Orvane EML to NSF Converter v2.0 | Another instance of application is already running"));
    QCOMPARE(first.m_Process.state(), QProcess::Running);

    // Released when the holder ends, also when it is killed.
    first.m_Process.kill();
    QVERIFY(first.m_Process.waitForFinished(kWaitMs));
    CProbe third(strName, folder.path());
    QCOMPARE(third.FirstLine(), QByteArray("running"));
    third.m_Process.closeWriteChannel();
    QVERIFY(third.m_Process.waitForFinished(kWaitMs));
    QCOMPARE(third.m_Process.exitCode(), 0);
}

void TestStartUp::startUpClearsLeftOverWorkspaceAndShowsTheWindowMaximised()
{
    const QTemporaryDir folder;
    COrvaneTarnwickApp& app = *COrvaneTarnwickApp::Get();
    const QString strLeftOver = CWindowState(folder.path()).GetWorkspacePath();
    QVERIFY(QDir(strLeftOver).mkpath(QStringLiteral("old")));
    QFile file(strLeftOver + QStringLiteral("old/Tmp9.mht"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const CInstanceGuard guard(QStringLiteral("ORVANEEML2NSFCONV_EXE-test-%1-b").arg(::getpid()).toStdString());
    QVERIFY(!guard.AnotherInstanceRuns());
    QVERIFY(app.InitInstance(guard, folder.path()));

    QVERIFY(!QFileInfo::exists(strLeftOver));
    CMainFrame* pFrame = app.GetMainFrame();
    QVERIFY(pFrame != nullptr);
    QVERIFY(pFrame->isVisible());
    QVERIFY(pFrame->windowState() & Qt::WindowMaximized);
    QCOMPARE(pFrame->windowTitle(), QStringLiteral("Orvane EML to NSF Converter"));
    QCOMPARE(pFrame->GetRunGuard().GetProcessRunning(), 0);
}

ORVANE_APP_TEST_MAIN(TestStartUp)
#include "start_up_test.moc"
