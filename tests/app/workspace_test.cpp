// The temp workspace: where it is, that it is private, and that clearing it never
// reaches through a symlink.

#include "window_state.h"
#include "temp_workspace.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The workspace calls take and return file-system bytes in a std::string; these two helpers
// convert both ways with QFile's encoding.
std::string Native(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

QString FromNative(const std::string& strPath)
{
    return QFile::decodeName(QByteArray::fromStdString(strPath));
}

// On failure, QVERIFY2 returns only from this helper, so the calling test carries on.
void WriteFile(const QString& strPath, const QByteArray& content = "x")
{
    QFile file(strPath);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(strPath));
    file.write(content);
}

// True only for a directory owned by the effective user whose permission bits are exactly 0700;
// bits above 0777 are ignored.
bool IsPrivateFolderOfMine(const QString& strPath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(strPath).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

}  // namespace

class TestWorkspace : public QObject {
    Q_OBJECT
private slots:
    void isTheNamedFolderUnderTheBase_data();
    void isTheNamedFolderUnderTheBase();
    void windowUsesTheSystemTempFolderWhileNoneIsChosen();
    void clearRemovesEverythingInside();
    void clearRemovesLinksNeverTheirTargets_data();
    void clearRemovesLinksNeverTheirTargets();
    void plantedNameGivesAPrivateWorkspaceBeside_data();
    void plantedNameGivesAPrivateWorkspaceBeside();
    void leftoverPrivateWorkspacesOfMineAreCleared();
    void openedCopiesStayUntilRemovedOrTheNextStart();
};

void TestWorkspace::isTheNamedFolderUnderTheBase_data()
{
    QTest::addColumn<QString>("suffix");
    // Both rows must give the same path, so a trailing slash on the base never doubles the
    // separator.
    QTest::newRow("base without slash") << QString();
    QTest::newRow("base with slash") << QStringLiteral("/");
}

void TestWorkspace::isTheNamedFolderUnderTheBase()
{
    QFETCH(QString, suffix);
    const QTemporaryDir base;
    CTempWorkspace workspace;
    const QString strPath = FromNative(workspace.GetWorkspacePath(Native(base.path() + suffix)));
    // A fixed-name folder directly under the base, returned with a trailing slash and created by
    // the call.
    QCOMPARE(strPath, base.path() + QStringLiteral("/OrvaneNSFRecTmpv1/"));
    QVERIFY(IsPrivateFolderOfMine(strPath));
}

void TestWorkspace::windowUsesTheSystemTempFolderWhileNoneIsChosen()
{
    const QTemporaryDir systemTemp;
    // TMPDIR is saved and put back around the use of CWindowState, which here takes its base from
    // it.
    const QByteArray oldTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(systemTemp.path()));
    CWindowState state;
    const QString strPath = state.GetWorkspacePath();
    // Clearing happens before TMPDIR is restored, so it removes the folder under the same base the
    // path was taken from.
    state.ClearWorkspace();
    qputenv("TMPDIR", oldTmpDir);
    QCOMPARE(strPath, systemTemp.path() + QStringLiteral("/OrvaneNSFRecTmpv1/"));
    QVERIFY(!QFileInfo::exists(strPath));
}

void TestWorkspace::clearRemovesEverythingInside()
{
    const QTemporaryDir base;
    CTempWorkspace workspace;
    const QString strPath = FromNative(workspace.GetWorkspacePath(Native(base.path())));
    // Nested folders, a hidden file and a top-level file show that clearing removes the whole tree
    // and the folder itself.
    QVERIFY(QDir(strPath).mkpath(QStringLiteral("a/b/c")));
    WriteFile(strPath + QStringLiteral("Tmp1A2.html"));
    WriteFile(strPath + QStringLiteral("a/b/c/deep.mht"));
    WriteFile(strPath + QStringLiteral("a/.hidden"));
    workspace.ClearWorkspace(Native(base.path()));
    QVERIFY(!QFileInfo::exists(strPath));
    // The next use makes it again.
    QCOMPARE(FromNative(workspace.GetWorkspacePath(Native(base.path()))), strPath);
}

void TestWorkspace::clearRemovesLinksNeverTheirTargets_data()
{
    QTest::addColumn<QString>("linkInside");  // relative to the workspace
    QTest::addColumn<bool>("toFolder");
    // The rows cover a folder link at the top level and one level down, and a file link one level
    // down.
    QTest::newRow("link to a folder, at the top") << QStringLiteral("link") << true;
    QTest::newRow("link to a folder, in a sub-folder") << QStringLiteral("sub/link") << true;
    QTest::newRow("link to a file, in a sub-folder") << QStringLiteral("sub/link") << false;
}

void TestWorkspace::clearRemovesLinksNeverTheirTargets()
{
    QFETCH(QString, linkInside);
    QFETCH(bool, toFolder);
    const QTemporaryDir base;
    const QTemporaryDir outside;
    const QString strVictimFile = outside.filePath(QStringLiteral("keep.txt"));
    WriteFile(strVictimFile, "precious");
    CTempWorkspace workspace;
    const QString strPath = FromNative(workspace.GetWorkspacePath(Native(base.path())));
    QVERIFY(QDir(strPath).mkpath(QStringLiteral("sub")));
    const QString strTarget = toFolder ? outside.path() : strVictimFile;
    // QFile::link creates a symlink inside the workspace that points at something outside it.
    QVERIFY(QFile::link(strTarget, strPath + linkInside));

    workspace.ClearWorkspace(Native(base.path()));

    // The workspace is gone, yet the target file remains with its content, so clearing removed the
    // links and not what they point to.
    QVERIFY(!QFileInfo::exists(strPath));
    QVERIFY(QFileInfo(strVictimFile).isFile());
    QFile victim(strVictimFile);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("precious"));
}

void TestWorkspace::plantedNameGivesAPrivateWorkspaceBeside_data()
{
    // Each row puts something other than this user's private folder at the workspace's usual name
    // before the workspace is first asked for.
    QTest::addColumn<QString>("plant");
    QTest::newRow("symlink to another folder") << QStringLiteral("symlink");
    QTest::newRow("dangling symlink") << QStringLiteral("dangling");
    QTest::newRow("plain file") << QStringLiteral("file");
    QTest::newRow("another user's folder") << QStringLiteral("foreign");
}

void TestWorkspace::plantedNameGivesAPrivateWorkspaceBeside()
{
    QFETCH(QString, plant);
    const QTemporaryDir base;
    const QTemporaryDir victim;
    WriteFile(victim.filePath(QStringLiteral("keep.txt")));
    const QString strUsual = base.filePath(QStringLiteral("OrvaneNSFRecTmpv1"));
    if (plant == QLatin1String("symlink")) {
        QVERIFY(QFile::link(victim.path(), strUsual));
    } else if (plant == QLatin1String("dangling")) {
        QVERIFY(QFile::link(base.filePath(QStringLiteral("nowhere")), strUsual));
    } else if (plant == QLatin1String("file")) {
        WriteFile(strUsual);
    } else {
        // chown to another owner needs root, so without root the row is skipped rather than
        // failed.
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QVERIFY(QDir().mkdir(strUsual));
        QCOMPARE(::chown(QFile::encodeName(strUsual).constData(), 65534, 65534), 0);
        WriteFile(strUsual + QStringLiteral("/theirs.txt"));
    }

    CTempWorkspace workspace;
    const QString strPath = FromNative(workspace.GetWorkspacePath(Native(base.path())));
    QVERIFY(!strPath.isEmpty());
    // The planted name is not used; the workspace is some other folder.
    QVERIFY(strPath != strUsual + QLatin1Char('/'));
    // absolutePath on the QDir drops the trailing slash, and QFileInfo's absolutePath then gives
    // the parent, which must be the base itself.
    QCOMPARE(QFileInfo(QDir(strPath).absolutePath()).absolutePath(), base.path());
    QVERIFY(IsPrivateFolderOfMine(strPath));
    // The same private folder for as long as the name stays taken.
    QCOMPARE(FromNative(workspace.GetWorkspacePath(Native(base.path()))), strPath);

    WriteFile(strPath + QStringLiteral("Tmp1.mht"));
    workspace.ClearWorkspace(Native(base.path()));
    // Clearing removes only the private folder; the victim's file and the planted entry are
    // untouched.
    QVERIFY(!QFileInfo::exists(strPath));
    QVERIFY(QFileInfo(victim.filePath(QStringLiteral("keep.txt"))).isFile());
    // exists follows links and is false for the dangling one, so isSymLink covers that row.
    QVERIFY(QFileInfo(strUsual).isSymLink() || QFileInfo::exists(strUsual));
    if (plant == QLatin1String("foreign"))
        QVERIFY(QFileInfo(strUsual + QStringLiteral("/theirs.txt")).isFile());
    // A usable workspace again after clearing.
    QVERIFY(IsPrivateFolderOfMine(FromNative(workspace.GetWorkspacePath(Native(base.path())))));
}

void TestWorkspace::leftoverPrivateWorkspacesOfMineAreCleared()
{
    const QTemporaryDir base;
    const QTemporaryDir victim;
    WriteFile(victim.filePath(QStringLiteral("keep.txt")));
    // A name with the workspace prefix and a dot suffix counts as an earlier run's leftover.
    // Other.a1b2c3 has the same suffix but another prefix, so it stays.
    const QString strLeftover = base.filePath(QStringLiteral("OrvaneNSFRecTmpv1.a1b2c3"));
    const QString strOther = base.filePath(QStringLiteral("Other.a1b2c3"));
    QVERIFY(QDir().mkpath(strLeftover) && QDir().mkpath(strOther));
    WriteFile(strLeftover + QStringLiteral("/Tmp1.mht"));
    const QString strLink = base.filePath(QStringLiteral("OrvaneNSFRecTmpv1.link"));
    // A link with the leftover prefix stays a link, and its target folder keeps its file.
    QVERIFY(QFile::link(victim.path(), strLink));
    WriteFile(strOther + QStringLiteral("/keep.txt"));

    CTempWorkspace workspace;
    workspace.ClearLeftoverWorkspaces(Native(base.path()));

    QVERIFY(!QFileInfo::exists(strLeftover));
    QVERIFY(QFileInfo(strLink).isSymLink());
    QVERIFY(QFileInfo(victim.filePath(QStringLiteral("keep.txt"))).isFile());
    QVERIFY(QFileInfo(strOther + QStringLiteral("/keep.txt")).isFile());
}

// Clearing the workspace (each preview does) leaves the opened copies; a run killed
// with copies open leaves them to the next start's clearing of leftovers.
void TestWorkspace::openedCopiesStayUntilRemovedOrTheNextStart()
{
    const QTemporaryDir base;
    CTempWorkspace killed;
    // killed stands for a run that ends without removing the copies it opened.
    const QString strOpened = FromNative(killed.GetOpenedCopiesPath(Native(base.path())));
    QVERIFY(strOpened.endsWith(QLatin1Char('/')));
    QVERIFY(IsPrivateFolderOfMine(strOpened));
    // A second call gives the same folder, so copies opened in one run all go to one place.
    QCOMPARE(FromNative(killed.GetOpenedCopiesPath(Native(base.path()))), strOpened);
    WriteFile(strOpened + QStringLiteral("a.pdf"));
    // Neither call on the same object removes the copies folder it still holds.
    killed.ClearWorkspace(Native(base.path()));
    killed.ClearLeftoverWorkspaces(Native(base.path()));
    QVERIFY(QFileInfo(strOpened + QStringLiteral("a.pdf")).isFile());

    CTempWorkspace next;
    // A new object treats the previous object's copies folder as a leftover and removes it.
    next.ClearLeftoverWorkspaces(Native(base.path()));
    QVERIFY(!QFileInfo::exists(strOpened));

    const QString strNew = FromNative(next.GetOpenedCopiesPath(Native(base.path())));
    QVERIFY(!strNew.isEmpty());
    WriteFile(strNew + QStringLiteral("b.pdf"));
    // RemoveOpenedCopies deletes the object's own copies folder, files included.
    next.RemoveOpenedCopies();
    QVERIFY(!QFileInfo::exists(strNew));
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "workspace_test.moc"
