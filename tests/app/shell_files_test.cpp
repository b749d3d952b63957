// What the shell writes and takes outside its window: the Log file goes only into
// regular files (a FIFO or a device can never freeze or swallow it), and the
// single-instance lock belongs to one user, so no other user can take it first.

#include "instance_guard.h"
#include "log_file.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

class TestShellFiles : public QObject {
    Q_OBJECT

private slots:
    void logFileRefusesWhatIsNoRegularFile_data();
    void logFileRefusesWhatIsNoRegularFile();
    void logFileIsWrittenIntoARegularFile();
    void instanceNameOfAnotherUserDoesNotBlock();
};

void TestShellFiles::logFileRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo without reader") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("/dev/full");
}

void TestShellFiles::logFileRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    const QTemporaryDir folder;
    QString strPath = kind;
    if (kind == QLatin1String("fifo")) {
        strPath = folder.filePath(QStringLiteral("log.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(strPath).constData(), 0600), 0);
    }
    // returns at once: a FIFO nobody reads would block a plain open for ever
    const CLogFileStatus status = WriteLogFile(strPath, {QStringLiteral("a line")});
    QCOMPARE(status.Result, CLogFileStatus::EResult::OpenFailed);
    QVERIFY2(status.Message.contains(strPath), qPrintable(status.Message));
}

void TestShellFiles::logFileIsWrittenIntoARegularFile()
{
    const QTemporaryDir folder;
    const QString strPath = folder.filePath(QStringLiteral("log.txt"));
    QCOMPARE(WriteLogFile(strPath, {QStringLiteral("a")}).Result, CLogFileStatus::EResult::Saved);
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().size(), (kStrLogFileHeader.size() + 2 + 2 + 1 + 2) * 2);
}

void TestShellFiles::instanceNameOfAnotherUserDoesNotBlock()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run a process as another user");
    // the environment and the other user's process are put back however the test ends
    struct CRestore {
        QByteArray OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        pid_t Child = -1;
        ~CRestore()
        {
            if (Child > 0) {
                ::kill(Child, SIGKILL);
                int nStatus = 0;
                ::waitpid(Child, &nStatus, 0);
            }
            if (OldRuntime.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", OldRuntime);
        }
    } restore;
    const QTemporaryDir runtime;  // mode 0700, as a session's runtime folder
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const std::string strName = "ORVANEEML2NSFCONV_EXE-test-user-" + std::to_string(::getpid());
    const std::string strUserName = strName + "-" + std::to_string(::getuid());
    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t nPid = ::fork();
    if (nPid == 0) {
        // another user takes first whatever names it can: an abstract socket named after
        // this user, and the guard of its own; it holds them until the parent is done
        ::close(pipeFds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int nSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, strUserName.data(), strUserName.size());
        const auto nLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + strUserName.size());
        const bool bBound = ::bind(nSocket, reinterpret_cast<const sockaddr*>(&address), nLength) == 0;
        const CInstanceGuard other(strName);
        const char cTaken = bBound && !other.AnotherInstanceRuns() ? 'y' : 'n';
        (void)::write(pipeFds[1], &cTaken, 1);
        ::pause();
        ::_exit(0);
    }
    restore.Child = nPid;
    ::close(pipeFds[1]);
    char cTaken = 0;
    QCOMPARE(::read(pipeFds[0], &cTaken, 1), ssize_t{1});
    ::close(pipeFds[0]);
    QCOMPARE(cTaken, 'y');
    {
        const CInstanceGuard mine(strName);
        QVERIFY(!mine.AnotherInstanceRuns());
        QCOMPARE(mine.GetError(), 0);
        QVERIFY(QFileInfo::exists(runtime.filePath(QString::fromStdString(strName + ".lock"))));
        const CInstanceGuard second(strName);
        QVERIFY(second.AnotherInstanceRuns());
    }
    {
        const CInstanceGuard again(strName);
        QVERIFY2(!again.AnotherInstanceRuns(), "the lock goes with its holder");
    }
}

QTEST_GUILESS_MAIN(TestShellFiles)
#include "shell_files_test.moc"
