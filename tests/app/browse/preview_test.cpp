// The message preview in the window: a row click previews the message through the
// worker (header texts from the row, attachment items with the desktop's icons, the
// message copy in the workspace), the page files the workspace holds, the panel's
// two layouts, and the page the browser is given for a message.

#include "../test_support.h"
#include "attachment_commands.h"
#include "file_icons.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "orvane_web_browser.h"
#include "output_wnd.h"
#include "preview_document.h"
#include "preview_files.h"
#include "preview_files_p.h"
#include "preview_job.h"
#include "preview_worker.h"

#include <QAction>
#include "foldertree/message_scan.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <optional>
#include <thread>

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file fails any comparison with
// nonempty content.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE here returns only from this helper, but it still marks the running
// test as failed.
void WriteFile(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The files of the workspace, by name.
QStringList WorkspaceFiles(CMainFrame& frame)
{
    // Hidden and system entries are counted as well, and sorting by name keeps at(0) stable.
    return QDir(frame.GetState().GetWorkspacePath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Builds one MIME part of the boundary b whose base64 body "QUJD" decodes to "ABC"; nameParam
// follows the type directly, so it is "; name=..." or empty.
QByteArray Attachment(const QByteArray& type, const QByteArray& nameParam)
{
    return "--b\r\nContent-Type: " + type + nameParam + "\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n";
}

// A message with a plain body and the given attachment parts.
QByteArray MessageWith(const QByteArray& parts)
{
    // Each part passed in must begin with "--b"; the closing "--b--" is appended after them.
    return "From: a@example.org\r\nSubject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
           + parts + "--b--\r\n";
}

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowClickShowsHeaderAndAttachments_data();
    void rowClickShowsHeaderAndAttachments();
    void copyIsTheMessageAsReadAndOneZeroByte_data();
    void copyIsTheMessageAsReadAndOneZeroByte();
    void unreadableMessageLeavesThePanelReset_data();
    void unreadableMessageLeavesThePanelReset();
    void onlyTheLastPreviewsCopyStays();
    void blankPagesAreNewPrivateFiles();
    void pageFilesAreNeverWrittenThroughALink();
    void layoutOfBothModes();
    void headerStripKeepsTheWholeDateInView();
    void messagePageIsItsBodyNeverItsSource_data();
    void messagePageIsItsBodyNeverItsSource();
    void messagePartsByContentId();
    void preparedPreviewHoldsTheWholeView();
    void preparedPreviewReadsTheRowsLocation_data();
    void preparedPreviewReadsTheRowsLocation();
    void previewJobReportsTheViewThenItsEnd_data();
    void previewJobReportsTheViewThenItsEnd();
    void activatedAttachmentOpensAPrivateCopy_data();
    void activatedAttachmentOpensAPrivateCopy();
    void openedCopyOutlivesThePreviewNotTheWindow_data();
    void openedCopyOutlivesThePreviewNotTheWindow();
    void executableAttachmentIsSavedNeverOpened_data();
    void executableAttachmentIsSavedNeverOpened();
    void contextMenuSavesOneOrAll();
    void attachmentThatCannotBeSavedIsReported();

private:
    // Previews the message written to the listed folder as strFileName, as a click
    // on its row does, and waits for the worker to end.
    void Preview(const QByteArray& fileName, const QByteArray& message);
    // std::nullopt stands for a row that the request source does not find.
    void PreviewRequest(std::optional<CPreviewRequest> request);
    // Triggers the context menu action strAction of attachment nIndex.
    void TriggerMenuAction(int nIndex, const QString& strAction);

    // Kept in optionals so that init creates fresh temporary folders for each test function and
    // cleanup removes them in a set order.
    std::optional<QTemporaryDir> m_Folder;
    std::optional<QTemporaryDir> m_MailFolder;
    CRecordingMessageBoxes m_Boxes;
    CAnsweringFileDialogs m_Dialogs;
    QList<QUrl> m_Opened;
    bool m_bOpens = true;  // what the desktop answers the opener
    std::unique_ptr<CMainFrame> m_pFrame;
    // A request for a row whose cell texts differ from anything in the test messages; each test
    // copies it and sets only FileName.
    CPreviewRequest m_Row;
};

// Runs before every test function, so no recorded box, dialog answer, opened URL or frame carries
// over from one test to the next.
void TestPreview::init()
{
    m_Folder.emplace();
    m_MailFolder.emplace();
    m_Boxes = {};
    m_bOpens = true;
    m_Dialogs = {};
    m_Opened.clear();
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    m_pFrame->SetFileDialogService(m_Dialogs.MakeService());
    // Records every URL the frame asks the desktop to open and answers with m_bOpens, so no
    // desktop application is started.
    m_pFrame->SetUrlOpener([this](const QUrl& url) {
        m_Opened.push_back(url);
        return m_bOpens;
    });
    m_pFrame->resize(1000, 800);
    // The folder is the mail folder's native encoded name and the file name is left empty, and
    // each header cell has its own text so the test can tell which field lands where.
    m_Row = {QFile::encodeName(m_MailFolder->path()).toStdString(), {}, QStringLiteral("To cell"), QStringLiteral("From cell"),
             QStringLiteral("Subject cell"), QStringLiteral("Date cell"), {}};
}

void TestPreview::cleanup()
{
    // The frame is destroyed first, while the folders it works in still exist.
    m_pFrame.reset();
    // QTemporaryDir removes by decoded names, which misses a name that is not UTF-8.
    std::error_code error;
    // The error_code overload does not throw; a failure to remove the folder is ignored.
    std::filesystem::remove_all(QFile::encodeName(m_MailFolder->path()).toStdString(), error);
    m_MailFolder.reset();
    m_Folder.reset();
}

void TestPreview::Preview(const QByteArray& fileName, const QByteArray& message)
{
    // Written by its native name, which need not be valid in any encoding.
    const QByteArray path = QFile::encodeName(m_MailFolder->path()) + '/' + fileName;
    // Opening through the native byte path lets a file name that is not valid UTF-8, such as the
    // one in "caf\xE9.eml", be created exactly as given.
    FILE* pFile = std::fopen(path.constData(), "wb");
    QVERIFY(pFile != nullptr);
    QCOMPARE(std::fwrite(message.constData(), 1, static_cast<size_t>(message.size()), pFile),
             static_cast<size_t>(message.size()));
    QCOMPARE(std::fclose(pFile), 0);
    // Everything but the file name comes from the template row.
    CPreviewRequest request = m_Row;
    request.FileName = fileName.toStdString();
    PreviewRequest(request);
}

// Installs a request source that records which row it is asked for, then activates row 7 as a
// click on the grid would.
void TestPreview::PreviewRequest(std::optional<CPreviewRequest> request)
{
    int nAskedRow = -1;
    m_pFrame->SetPreviewRequestSource([&](int nRowId) {
        nAskedRow = nRowId;
        return request;
    });
    emit m_pFrame->GetView()->GetGrid()->rowActivated(7);
    // Row 7 has no meaning of its own; these checks show that the id passes unchanged to the
    // source and to the frame's preview row.
    QCOMPARE(nAskedRow, 7);
    QCOMPARE(m_pFrame->GetPreviewRowId(), 7);
    // The preview has ended once its view has reached the panel.
    QTRY_VERIFY(!m_pFrame->IsBusy());
    // After the preview has ended, no process is left counted as running.
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

// Unnamed parts are named attachment-N with N being their place among the attachments counted from
// 1, so the zip between two named files becomes attachment-2.zip.
void TestPreview::rowClickShowsHeaderAndAttachments_data()
{
    QTest::addColumn<QByteArray>("parts");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two attachments")
        << Attachment("application/pdf", "; name=a.pdf") + Attachment("application/msword", "; name=b.doc")
        << QStringList{"a.pdf", "b.doc"};
    // The quotes around a name are not part of the shown name.
    QTest::newRow("one attachment") << Attachment("image/png", "; name=\"photo.png\"") << QStringList{"photo.png"};
    QTest::newRow("none") << QByteArray() << QStringList{};
    // What Save stores is what the list shows, under the name Save gives it.
    QTest::newRow("nameless between named")
        << Attachment("application/pdf", "; name=a.pdf")
               + "--b\r\nContent-Type: application/zip\r\nContent-Disposition: attachment\r\n\r\nx\r\n"
               + Attachment("application/msword", "; name=c.doc")
        << QStringList{"a.pdf", "attachment-2.zip", "c.doc"};
    // A comma inside a quoted name is kept as part of the name.
    QTest::newRow("name with a comma") << Attachment("application/pdf", "; name=\"Report, March.pdf\"")
                                       << QStringList{"Report, March.pdf"};
    // A forwarded message gets .eml and an unnamed png gets .png, numbered 1 and 2 by their
    // places.
    QTest::newRow("forwarded message and unnamed picture")
        << "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body\r\n"
               + Attachment("image/png", "")
        << QStringList{"attachment-1.eml", "attachment-2.png"};
    QTest::newRow("nameless binary")
        << QByteArray("--b\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n") << QStringList{"attachment-1.bin"};
}

// Shows that a row click fills the header from the row, lists the attachments with the desktop's
// icons, and writes one message copy into the workspace.
void TestPreview::rowClickShowsHeaderAndAttachments()
{
    QFETCH(QByteArray, parts);
    QFETCH(QStringList, names);
    Preview("m.eml", MessageWith(parts));

    const COrvaneStaticViewer& viewer = *m_pFrame->GetOutputWnd()->GetFileViewer();
    QVERIFY(!viewer.IsBrowserOnly());
    // The header shows the row's cell texts rather than the message's own "Subject: s".
    QCOMPARE(viewer.GetSubject(), QStringLiteral("Subject cell"));
    QCOMPARE(viewer.GetFrom(), QStringLiteral("From cell"));
    QCOMPARE(viewer.GetTo(), QStringLiteral("To cell"));
    QCOMPARE(viewer.GetDate(), QStringLiteral("Date cell"));

    const CAttachmentListCtrl& list = *viewer.GetAttachmentList();
    QVERIFY(!list.isHidden());
    QCOMPARE(list.count(), names.size());
    const auto eSmall = CUseShGetFileInfo::EIconSize::Small;
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(list.item(i)->text(), names[i]);
        // Qt::UserRole holds the item's index into the small system image list, and that index
        // must equal what the desktop gives for the same name.
        const int nIndex = list.item(i)->data(Qt::UserRole).toInt();
        QCOMPARE(nIndex, CUseShGetFileInfo::GetFileIconIndex(names[i], eSmall));
        // Equal cache keys show that the item uses the image list's own icon at that index.
        QCOMPARE(list.item(i)->icon().cacheKey(),
                 CUseShGetFileInfo::GetSystemImageList(eSmall).at(static_cast<size_t>(nIndex)).cacheKey());
    }
    // The workspace holds exactly one file, the message copy, and the browser shows that file.
    QCOMPARE(WorkspaceFiles(*m_pFrame).size(), qsizetype{1});
    QCOMPARE(viewer.GetBrowser()->GetLocation(), m_pFrame->GetState().GetWorkspacePath() + WorkspaceFiles(*m_pFrame).at(0));
    // The preview is brought forward, not left in a hidden tab.
    QCOMPARE(m_pFrame->GetOutputWnd()->GetTabWnd()->currentIndex(), int(EOutputTab::Viewer));
}

// A message whose lines end in CR LF is copied unchanged, even with a bare LF inside, while one
// with only bare LF ends gets a CR before each; every copy ends in one zero byte.
void TestPreview::copyIsTheMessageAsReadAndOneZeroByte_data()
{
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("copy");
    const QByteArray crlf = "Subject: x\r\n\r\nline\nother\r\n";
    QTest::newRow("CR LF kept as it is") << QByteArray("m.eml") << crlf << crlf + '\0';
    QTest::newRow("bare LF ends get CR") << QByteArray("m.eml") << QByteArray("Subject: x\n\nline\n")
                                         << QByteArray("Subject: x\r\n\r\nline\r\n") + '\0';
    // A file name that is not UTF-8 is read all the same.
    QTest::newRow("name not in UTF-8") << QByteArray("caf\xE9.eml") << crlf << crlf + '\0';
}

void TestPreview::copyIsTheMessageAsReadAndOneZeroByte()
{
    QFETCH(QByteArray, fileName);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, copy);
    Preview(fileName, message);
    const QStringList files = WorkspaceFiles(*m_pFrame);
    QCOMPARE(files.size(), qsizetype{1});
    // The copy is named Tmp followed by one to four uppercase hex digits and .mht.
    QVERIFY2(QRegularExpression(QStringLiteral("^Tmp[0-9A-F]{1,4}\\.mht$")).match(files[0]).hasMatch(),
             qPrintable(files[0]));
    QCOMPARE(ReadAll(m_pFrame->GetState().GetWorkspacePath() + files[0]), copy);
}

// Every case ends with the panel reset; "../m.eml" must not reach the readable file placed one
// level above the mail folder.
void TestPreview::unreadableMessageLeavesThePanelReset_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("rowFound");
    QTest::newRow("missing file") << QStringLiteral("gone.eml") << true;
    QTest::newRow("a folder") << QStringLiteral("folder.eml") << true;
    QTest::newRow("a name that climbs") << QStringLiteral("../m.eml") << true;
    QTest::newRow("no such row") << QString() << false;
}

void TestPreview::unreadableMessageLeavesThePanelReset()
{
    QFETCH(QString, fileName);
    QFETCH(bool, rowFound);
    // A folder named folder.eml lets the "a folder" row name a directory.
    QVERIFY(QDir(m_MailFolder->path()).mkdir(QStringLiteral("folder.eml")));
    // A readable message one level up, which the climbing name would reach.
    WriteFile(m_MailFolder->filePath(QStringLiteral("../m.eml")), "Subject: outside\r\n\r\n");
    // The file lies outside the temporary folders, so it is removed on its own when the test
    // leaves.
    const auto removeOutside = qScopeGuard([&] { QFile::remove(m_MailFolder->filePath(QStringLiteral("../m.eml"))); });
    // A blank page is shown first, and the last check proves that the browser stays on it after
    // the failed preview.
    const QString strBlank = WriteBlankPreviewPage(m_pFrame->GetState().GetWorkspacePath());
    m_pFrame->GetOutputWnd()->GetFileViewer()->ShowPreviewFile(strBlank);

    std::optional<CPreviewRequest> request;
    if (rowFound) {
        request = m_Row;
        request->FileName = QFile::encodeName(fileName).toStdString();
    }
    PreviewRequest(request);

    const COrvaneStaticViewer& viewer = *m_pFrame->GetOutputWnd()->GetFileViewer();
    QVERIFY(!viewer.IsBrowserOnly());
    // All four header texts end up empty.
    QVERIFY(viewer.GetSubject().isEmpty() && viewer.GetFrom().isEmpty() && viewer.GetTo().isEmpty()
            && viewer.GetDate().isEmpty());
    QCOMPARE(viewer.GetAttachmentList()->count(), 0);
    // The workspace ends empty, the blank page's file included, although the browser still names
    // that path.
    QCOMPARE(WorkspaceFiles(*m_pFrame), QStringList{});
    QCOMPARE(viewer.GetBrowser()->GetLocation(), strBlank);
}

// Three blank pages and then two previews leave a single file, the second preview's copy.
void TestPreview::onlyTheLastPreviewsCopyStays()
{
    for (int i = 0; i < 3; ++i)
        QVERIFY(!WriteBlankPreviewPage(m_pFrame->GetState().GetWorkspacePath()).isEmpty());
    QCOMPARE(WorkspaceFiles(*m_pFrame).size(), qsizetype{3});
    Preview("first.eml", "Subject: first\r\n\r\n1\r\n");
    const QStringList first = WorkspaceFiles(*m_pFrame);
    QCOMPARE(first.size(), qsizetype{1});
    Preview("second.eml", "Subject: second\r\n\r\n22\r\n");
    const QStringList second = WorkspaceFiles(*m_pFrame);
    QCOMPARE(second.size(), qsizetype{1});
    // The remaining file holds the second message and its trailing zero byte.
    QCOMPARE(ReadAll(m_pFrame->GetState().GetWorkspacePath() + second[0]), QByteArray("Subject: second\r\n\r\n22\r\n") + '\0');
}

void TestPreview::blankPagesAreNewPrivateFiles()
{
    // The UTF-16 LE byte order mark FF FE followed by the 54 code units of the page, 108 bytes,
    // gives the 110 bytes checked below.
    const QByteArray expected = QByteArray("\xFF\xFE", 2)
                                + QByteArray(reinterpret_cast<const char*>(
                                                 u"<html><head><title></title></head><body></body></html>"),
                                             54 * 2);
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(WriteBlankPreviewPage(m_pFrame->GetState().GetWorkspacePath()));
    // Three calls give three different paths.
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), qsizetype{3});
    for (const QString& strPath : paths) {
        QVERIFY2(strPath.startsWith(m_pFrame->GetState().GetWorkspacePath()), qPrintable(strPath));
        // The blank pages use the same Tmp-plus-hex name as copies but end in .html.
        QVERIFY2(QRegularExpression(QStringLiteral("/Tmp[0-9A-F]{1,4}\\.html$")).match(strPath).hasMatch(),
                 qPrintable(strPath));
        const QByteArray bytes = ReadAll(strPath);
        QCOMPARE(bytes.size(), qsizetype{110});
        QCOMPARE(bytes, expected);
        // lstat reports a link as itself rather than its target, so S_ISREG shows that the path is
        // a regular file, and mode 0600 leaves it to its owner alone.
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(strPath).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_mode & 0777, mode_t{0600});
    }
    // Without a workspace path, no page is written and the result is empty.
    QCOMPARE(WriteBlankPreviewPage(QString()), QString());
}

void TestPreview::pageFilesAreNeverWrittenThroughALink()
{
    // The names the search tries first are links to a file of someone else: none is
    // written through, and the search goes on past them or gives up.
    const QTemporaryDir workspace;
    const QString strVictim = m_Folder->filePath(QStringLiteral("victim"));
    WriteFile(strVictim, "untouched");
    // QFile::link makes these names point at the victim file, so writing through any of them would
    // change that file.
    for (const char* pName : {"TmpFFFF.html", "Tmp0.html", "Tmp1.html"})
        QVERIFY(QFile::link(strVictim, workspace.filePath(QString::fromLatin1(pName))));

    bool bWritten = true;
    // Starting at 0xFFFF, the search tries TmpFFFF, then Tmp0 and Tmp1; with three tries all are
    // links, so the result is empty and nothing is reported written.
    QCOMPARE(WriteWorkspaceFileFrom(workspace.path(), QStringLiteral(".html"), "page", 0xFFFF, 3, &bWritten),
             QString());
    QVERIFY(!bWritten);
    // A fourth try reaches Tmp2.html, which does not exist, so the search wraps from FFFF to 0 and
    // carries on past the links.
    QCOMPARE(WriteWorkspaceFileFrom(workspace.path(), QStringLiteral(".html"), "page", 0xFFFF, 4, &bWritten),
             workspace.filePath(QStringLiteral("Tmp2.html")));
    QVERIFY(bWritten);
    QCOMPARE(ReadAll(workspace.filePath(QStringLiteral("Tmp2.html"))), QByteArray("page"));
    // The victim keeps its bytes, so no link was written through.
    QCOMPARE(ReadAll(strVictim), QByteArray("untouched"));
}

// A fresh viewer shows only the browser, inset 10 pixels on each side; ResetPreview switches to
// the header layout, whose edges follow the right and bottom sides on resize while its tops and
// lefts stay put.
void TestPreview::layoutOfBothModes()
{
    COrvaneStaticViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    QVERIFY(viewer.IsBrowserOnly());
    QVERIFY(viewer.GetAttachmentList()->isHidden());
    // Rectangles as left, top, right and bottom edges, as the layout gives them.
    const auto edges = [](const QWidget* pChild) {
        const QRect r = pChild->geometry();
        // QRect::right() and bottom() are inclusive, so 1 is added to get the edge past the last
        // pixel.
        return QList<int>{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    };
    // For 600 by 400, the insets give 10, 10, 590 and 390.
    QCOMPARE(edges(viewer.GetBrowser()), (QList<int>{10, 10, 590, 390}));
    viewer.ResetPreview();
    QVERIFY(!viewer.IsBrowserOnly());
    QVERIFY(!viewer.GetAttachmentList()->isHidden());
    // In header mode the browser starts at 125 and ends 20 pixels above the bottom, while the list
    // sits 75 to 115 pixels down and starts at 120.
    QCOMPARE(edges(viewer.GetBrowser()), (QList<int>{10, 125, 590, 380}));
    QCOMPARE(edges(viewer.GetAttachmentList()), (QList<int>{120, 75, 590, 115}));
    viewer.resize(500, 300);
    // At 500 by 300 the right edges move to 490 and the browser's bottom to 280.
    QCOMPARE(edges(viewer.GetBrowser()), (QList<int>{10, 125, 490, 280}));
    QCOMPARE(edges(viewer.GetAttachmentList()), (QList<int>{120, 75, 490, 115}));
}

void TestPreview::headerStripKeepsTheWholeDateInView()
{
    COrvaneStaticViewer viewer;
    viewer.resize(600, 300);
    viewer.ResetPreview();
    const QRect area = viewer.HeaderArea();
    // Four copies of the address are too long for the line, so the To text has to be cut.
    const QString strTo = QStringLiteral("Dana Whitfield <dana@example.org>, ").repeated(4);

    // A short date keeps its place 130 pixels from the right edge.
    viewer.SetHeaderTexts(QStringLiteral("S"), QStringLiteral("F"), strTo, QStringLiteral("3 Mar"));
    CHeaderStripLayout layout = viewer.LayOutHeaderStrip();
    QCOMPARE(layout.DateRect.left(), area.right() + 1 - 130);
    QVERIFY(layout.ToRect.right() < layout.DateRect.left());
    // The cut To text ends in an ellipsis, U+2026.
    QVERIFY(layout.ToText.endsWith(QChar(0x2026)));

    // A long one moves left until all of it is inside the strip.
    const QString strDate = QStringLiteral("Tue, 7 Jul 2015 16:45:00 -0500 (Central Daylight Time)");
    viewer.SetHeaderTexts(QStringLiteral("S"), QStringLiteral("F"), strTo, strDate);
    layout = viewer.LayOutHeaderStrip();
    // The date's width is measured with the QMessageBox font at normal weight.
    QFont fontNormal = QApplication::font("QMessageBox");
    fontNormal.setWeight(QFont::Normal);
    const int nDateWidth = QFontMetrics(fontNormal).horizontalAdvance(strDate);
    QVERIFY(layout.DateRect.left() < area.right() + 1 - 130);
    // The date's last pixel lies inside the strip's right edge.
    QVERIFY2(layout.DateRect.left() + nDateWidth <= area.right(), "the date ends inside the strip");
    QVERIFY(layout.ToRect.right() < layout.DateRect.left());
    // Each line of the strip starts at a fixed offset from the header area's top left corner.
    QCOMPARE(layout.SubjectRect.topLeft(), area.topLeft() + QPoint(9, 4));
    QCOMPARE(layout.FromRect.topLeft(), area.topLeft() + QPoint(9, 23));
    QCOMPARE(layout.ToRect.topLeft(), area.topLeft() + QPoint(10, 45));

    // Without a date the To text has the whole line.
    viewer.SetHeaderTexts(QStringLiteral("S"), QStringLiteral("F"), QStringLiteral("ann@example.org"), {});
    layout = viewer.LayOutHeaderStrip();
    // With no date, the To text is shown whole and reaches the strip's right edge.
    QCOMPARE(layout.ToText, QStringLiteral("ann@example.org"));
    QCOMPARE(layout.ToRect.right(), area.right());
}

// Each page is PreviewPageHead() followed by the body: plain text is escaped inside a wrapping
// pre, HTML is kept as it is, HTML is chosen over plain text, and a message with no text gets an
// empty pre.
void TestPreview::messagePageIsItsBodyNeverItsSource_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("body");  // what the page shows after its head
    QTest::newRow("plain text, escaped and preformatted")
        << QByteArray("Subject: secret-header\r\n\r\n<b>not bold</b> & more\r\n")
        << QByteArray("<pre style=\"white-space: pre-wrap; word-wrap: break-word; margin: 8px;\">"
                      "&lt;b&gt;not bold&lt;/b&gt; &amp; more\r\n</pre>");
    QTest::newRow("HTML body")
        << QByteArray("Subject: secret-header\r\nContent-Type: text/html\r\n\r\n<p>hi</p>\r\n")
        << QByteArray("<p>hi</p>\r\n");
    QTest::newRow("HTML preferred to plain text")
        << QByteArray("Subject: secret-header\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n"
                      "--b\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
                      "--b\r\nContent-Type: text/html\r\n\r\n<i>rich</i>\r\n--b--\r\n")
        << QByteArray("<i>rich</i>");
    QTest::newRow("no text at all") << QByteArray("Subject: secret-header\r\nContent-Type: image/png\r\n\r\nx")
                                    << QByteArray("<pre style=\"white-space: pre-wrap; word-wrap: break-word; "
                                                  "margin: 8px;\"></pre>");
}

void TestPreview::messagePageIsItsBodyNeverItsSource()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, body);
    // The message is given a trailing zero byte, as the workspace copy has.
    const CPreviewDocument document = BuildMessageDocument(message + '\0', CMailReadOptions());
    QVERIFY2(document.Html.startsWith(PreviewPageHead()), document.Html.constData());
    QCOMPARE(document.Html.sliced(PreviewPageHead().size()), body);
    // The Subject value must not appear anywhere on the page, so no header text reaches it.
    QVERIFY(!document.Html.contains("secret-header"));
}

// Two parts share the ID logo@x, and one type carries a quote and a tag after text/html.
void TestPreview::messagePartsByContentId()
{
    const CPreviewDocument document = BuildMessageDocument(
        "Content-Type: multipart/related; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/html\r\n\r\n<!DOCTYPE html><img src=\"cid:logo@x\">\r\n"
        "--b\r\nContent-Type: IMAGE/PNG; name=\"l.png\"\r\nContent-ID: <logo@x>\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n"
        "--b\r\nContent-Type: text/html\"><script>\r\nContent-ID: <odd type>\r\n\r\nx\r\n"
        "--b\r\nContent-Type: image/gif\r\nContent-ID: <logo@x>\r\n\r\nsecond\r\n--b--\r\n",
        CMailReadOptions());
    // The document type stays first, so the page keeps its rendering mode.
    QVERIFY(document.Html.startsWith("<!DOCTYPE html>" + PreviewPageHead()));
    // Only two IDs are recorded, so the second part with logo@x does not add or replace an entry.
    QCOMPARE(document.PartsByContentId.size(), std::size_t{2});
    // logo%40x is the percent-encoded form of logo@x, and both forms find the same part.
    for (const QString& strPath : {QStringLiteral("logo@x"), QStringLiteral("logo%40x")}) {
        const CPreviewPart* pPart = document.FindPart(strPath);
        QVERIFY2(pPart != nullptr, qPrintable(strPath));
        // The first part with the ID is the one found, and its type "IMAGE/PNG" comes back in
        // lower case.
        QCOMPARE(pPart->ContentType, QByteArray("image/png"));
        QCOMPARE(pPart->Content, QByteArray("ABC"));
    }
    const CPreviewPart* pOdd = document.FindPart(QStringLiteral("odd type"));
    QVERIFY(pOdd != nullptr);
    // The odd type is cut off at the quote, leaving only text/html.
    QCOMPARE(pOdd->ContentType, QByteArray("text/html"));
    QCOMPARE(document.FindPart(QStringLiteral("missing@x")), nullptr);
}

// What the worker hands the panel is the whole view, made from the one read of the
// file: body, inline picture by its Content-ID and the stored attachments.
void TestPreview::preparedPreviewHoldsTheWholeView()
{
    const QTemporaryDir folder;
    QVERIFY(WriteTestFile(folder.filePath("m.eml"),
                          "Subject: s\r\nContent-Type: multipart/related; boundary=b\r\n\r\n"
                          "--b\r\nContent-Type: text/html\r\n\r\n<p>hi <img src=\"cid:logo@x\"></p>\r\n"
                          "--b\r\nContent-Type: image/png\r\nContent-ID: <logo@x>\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n--b--\r\n"));
    const QString strWorkspace = folder.filePath("ws");
    QVERIFY(QDir().mkpath(strWorkspace));
    // The request names only the folder and the file, with every cell text empty.
    const CPreparedPreview prepared =
        PreparePreview({QFile::encodeName(folder.path()).toStdString(), "m.eml", {}, {}, {}, {}, {}}, strWorkspace, {});
    QVERIFY(prepared.Read);
    QVERIFY(prepared.PagePath.startsWith(strWorkspace));
    QVERIFY(prepared.Document != nullptr);
    QVERIFY(prepared.Document->Html.contains("<p>hi <img src=\"cid:logo@x\"></p>"));
    const CPreviewPart* pLogo = prepared.Document->FindPart(QStringLiteral("logo@x"));
    QVERIFY(pLogo != nullptr);
    QCOMPARE(pLogo->Content, QByteArray("ABC"));
    // The unnamed inline picture is also listed as an attachment, as attachment-1.png.
    QCOMPARE(prepared.AttachmentNames, QStringList{"attachment-1.png"});
}

// The row names a file of its folder, or a message of a mailbox file by its place
// in it; either is read with the window's code page for text without a charset.
void TestPreview::preparedPreviewReadsTheRowsLocation_data()
{
    QTest::addColumn<QString>("fileName");  // "#N": message N of the mailbox file box.mbox
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("notShown");
    // Three Cyrillic letters, which the bytes CF F0 E8 of the test message stand for in
    // windows-1251.
    const QString strCyrillic = QString::fromUtf8("\u041f\u0440\u0438");
    QTest::newRow("file, the environment's code page")
        << "m.eml" << QString() << QString::fromUtf8("\u00cf\u00f0\u00e8") << strCyrillic;
    // "first" belongs only to the mailbox's first message, so it must not show when m.eml is read.
    QTest::newRow("file, windows-1251") << "m.eml" << "windows-1251" << strCyrillic << "first";
    QTest::newRow("first of a mailbox") << "#1" << "windows-1251" << "first" << strCyrillic;
    // The second message's ">From here" line is shown without its ">", and the escaped quoted form
    // must not appear.
    QTest::newRow("second of a mailbox, quoted line unquoted")
        << "#2" << "windows-1251" << strCyrillic + "\r\nFrom here" << "&gt;From";
}

void TestPreview::preparedPreviewReadsTheRowsLocation()
{
    QFETCH(QString, fileName);
    QFETCH(QString, codePage);
    QFETCH(QString, shown);
    QFETCH(QString, notShown);
    const QTemporaryDir folder;
    // The second message uses bare LF ends and names no charset, so the code page decides how its
    // bytes are read.
    const QByteArray second = "From: b@example.org\nSubject: two\n\n\xcf\xf0\xe8\n>From here\n";
    WriteFile(folder.filePath("m.eml"), second);
    // Each message in the mailbox begins with a "From " line, and the second message is byte for
    // byte the same as m.eml.
    WriteFile(folder.filePath("box.mbox"), "From a@example.org Mon Jan  1 00:00:00 2024\n"
                                           "From: a@example.org\nSubject: one\n\nfirst\n\n"
                                           "From b@example.org Mon Jan  1 00:00:00 2024\n" + second);
    CPreviewRequest request{QFile::encodeName(folder.path()).toStdString(), fileName.toStdString(), {}, {}, {}, {}, {}};
    if (fileName.startsWith(QLatin1Char('#'))) {
        // the span as the listing found it
        CMessageScan scan;
        request.FolderPath = QFile::encodeName(folder.filePath("box.mbox")).toStdString();
        QVERIFY(scan.List(request.FolderPath));
        QCOMPARE(scan.GetCount(), std::size_t{2});
        // "#2" gives index 1.
        const std::size_t nIndex = fileName.mid(1).toUInt() - 1;
        QCOMPARE(scan.GetNames()[nIndex], request.FileName);
        // The span of the message within the mailbox file is copied from the scan, as the listing
        // found it.
        request.MailboxSpan = *scan.GetMailboxSpan(nIndex);
    }
    CMailReadOptions options;
    if (!codePage.isEmpty())
        options.AnsiCodePage = *CAnsiCodePage::FromLabel(codePage.toStdString());
    const QString strWorkspace = folder.filePath("ws");
    QVERIFY(QDir().mkpath(strWorkspace));

    const CPreparedPreview prepared = PreparePreview(request, strWorkspace, options);

    QVERIFY(prepared.Read);
    QVERIFY(prepared.Document != nullptr);
    const QString strHtml = QString::fromUtf8(prepared.Document->Html);
    QVERIFY2(strHtml.contains(shown), qPrintable(strHtml));
    QVERIFY2(!strHtml.contains(notShown), qPrintable(strHtml));
}

void TestPreview::previewJobReportsTheViewThenItsEnd_data()
{
    // A readable file reports its view and then the end, while a missing file or row reports only
    // the end, with no log entry.
    QTest::addColumn<bool>("request");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("readable") << true << QStringLiteral("m.eml") << QStringList{"prepared s", "finished"};
    QTest::newRow("missing file") << true << QStringLiteral("gone.eml") << QStringList{"finished"};
    QTest::newRow("no such row") << false << QString() << QStringList{"finished"};
}

// What the job reports, in the order its signals come, run on a worker thread of its own.
void TestPreview::previewJobReportsTheViewThenItsEnd()
{
    QFETCH(bool, request);
    QFETCH(QString, fileName);
    QFETCH(QStringList, reports);
    const QTemporaryDir folder;
    QVERIFY(WriteTestFile(folder.filePath("m.eml"), "Subject: s\r\n\r\nbody\r\n"));
    const QString strWorkspace = folder.filePath("ws");
    QVERIFY(QDir().mkpath(strWorkspace));
    // Without a request, the job is given no row.
    CPreviewParams params{std::nullopt, strWorkspace, {}};
    if (request)
        params.Request = CPreviewRequest{QFile::encodeName(folder.path()).toStdString(), fileName.toStdString(),
                                         {}, {}, QStringLiteral("s"), {}, {}};
    CPreviewJob job(std::move(params));
    QStringList seen;
    // Direct connections run each slot on the worker thread as the signal is sent, so seen records
    // the signals in the order they are sent; it is read only after join.
    connect(&job, &CPreviewJob::prepared, &job, [&](const CPreviewRequest& shown, const CPreparedPreview& preview) {
        QVERIFY(preview.Document != nullptr);
        seen << QStringLiteral("prepared ") + shown.SubjectText;
    }, Qt::DirectConnection);
    connect(&job, &CPreviewJob::logEntry, &job, [&](const CLogEntry& entry) { seen << FormatLogLine(entry); },
            Qt::DirectConnection);
    connect(&job, &CPreviewJob::finished, &job, [&] { seen << QStringLiteral("finished"); }, Qt::DirectConnection);
    std::thread worker([&] { job.Run(); });
    worker.join();
    QCOMPARE(seen, reports);
}

void TestPreview::TriggerMenuAction(int nIndex, const QString& strAction)
{
    // Builds the attachment menu for item nIndex and finds the action by its object name; the
    // action must be enabled before it is triggered.
    const std::unique_ptr<QMenu> pMenu = m_pFrame->GetOutputWnd()->GetFileViewer()->CreateAttachmentMenu(nIndex);
    auto* pAction = pMenu->findChild<QAction*>(strAction);
    QVERIFY(pAction != nullptr);
    QVERIFY(pAction->isEnabled());
    pAction->trigger();
}

void TestPreview::activatedAttachmentOpensAPrivateCopy_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter") << true;
}

// The copy holds the bytes Save stores (base64 "QUJD" decoded), is read-only, and
// lies in a private folder of the workspace; the desktop is asked to open it.
void TestPreview::activatedAttachmentOpensAPrivateCopy()
{
    // The attachment is opened by a double-click in one case and by Enter in the other.
    QFETCH(bool, byKey);
    Preview("m.eml", MessageWith(Attachment("application/pdf", "; name=a.pdf")
                                 + Attachment("image/png", "; name=b.png")));
    // The window is shown so that mouse and key events reach the list.
    m_pFrame->show();
    CAttachmentListCtrl& list = *m_pFrame->GetOutputWnd()->GetFileViewer()->GetAttachmentList();
    QCOMPARE(list.count(), 2);
    if (byKey) {
        list.setFocus();
        list.setCurrentRow(1);
        QTest::keyClick(&list, Qt::Key_Return);
    } else {
        const QRect rect = list.visualItemRect(list.item(1));
        // A double-click's first click, then its second.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }
    QCOMPARE(m_Opened.size(), qsizetype{1});
    const QString strPath = m_Opened.front().toLocalFile();
    const QString strFolder = m_pFrame->GetState().GetOpenedCopiesPath();
    // The copy takes the attachment's own name directly in the opened-copies folder, whose path
    // ends in a separator.
    QCOMPARE(strPath, strFolder + QStringLiteral("b.png"));
    QCOMPARE(ReadAll(strPath), QByteArray("ABC"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(strPath).constData(), &info), 0);
    // The copy is readable by its owner only, and its folder is open to its owner alone with 0700.
    QCOMPARE(info.st_mode & 0777, mode_t{0400});
    QCOMPARE(::stat(QFile::encodeName(strFolder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t{0700});
    // No box is shown when the desktop opens the file.
    QVERIFY(m_Boxes.m_Shown.empty());

    // A desktop with no application for the type: the user is told where the copy is.
    m_bOpens = false;
    // The signal is sent directly for item 1, and this time the opener answers that it could not
    // open the file.
    emit m_pFrame->GetOutputWnd()->GetFileViewer()->attachmentOpenRequested(1);
    QCOMPARE(m_Opened.size(), qsizetype{2});
    QCOMPARE(m_Boxes.m_Shown.size(), size_t{1});
    // The box text ends with the copy's path and a period, and the same text is the last line
    // written to the log.
    QVERIFY2(m_Boxes.m_Shown[0].request.Text.endsWith(m_Opened.back().toLocalFile() + QLatin1Char('.')),
             qPrintable(m_Boxes.m_Shown[0].request.Text));
    QCOMPARE(LogLines(*m_pFrame).back(), m_Boxes.m_Shown[0].request.Text);
}

void TestPreview::openedCopyOutlivesThePreviewNotTheWindow_data()
{
    QTest::addColumn<bool>("closedByUser");
    QTest::newRow("closed by the user") << true;
    QTest::newRow("window destroyed") << false;
}

// The desktop's application may read the copy long after it was asked to: another
// row's preview leaves it, only the window's end removes it.
void TestPreview::openedCopyOutlivesThePreviewNotTheWindow()
{
    QFETCH(bool, closedByUser);
    Preview("m.eml", MessageWith(Attachment("application/pdf", "; name=a.pdf")));
    // Attachment 0 is opened before another row is previewed.
    emit m_pFrame->GetOutputWnd()->GetFileViewer()->attachmentOpenRequested(0);
    QCOMPARE(m_Opened.size(), qsizetype{1});
    const QString strPath = m_Opened.front().toLocalFile();
    Preview("other.eml", "Subject: other\r\n\r\nbody\r\n");
    // The copy still holds its bytes after the other row's preview.
    QCOMPARE(ReadAll(strPath), QByteArray("ABC"));

    if (closedByUser) {
        // The exit code is recorded, and Yes is queued as the answer to the box shown on close.
        int nExitCode = -1;
        m_pFrame->SetProcessEnd([&](int nCode) { nExitCode = nCode; });
        m_Boxes.m_Answers.push_back(EMessageResult::Yes);
        // close() returns false here, yet the process end is called with exit code 0.
        QVERIFY(!m_pFrame->close());
        QCOMPARE(nExitCode, 0);
    } else {
        m_pFrame.reset();
    }
    // Both the copy and its folder are gone.
    QVERIFY(!QFileInfo::exists(strPath));
    QVERIFY(!QFileInfo::exists(QFileInfo(strPath).path()));
}

// Three ways an attachment counts as a program: its name, its type without a name, or bytes that
// start with "#!".
void TestPreview::executableAttachmentIsSavedNeverOpened_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QString>("name");
    QTest::newRow("program name") << Attachment("application/octet-stream", "; name=\"invoice.pdf.exe\"")
                                  << QStringLiteral("invoice.pdf.exe");
    QTest::newRow("program type without a name") << Attachment("application/x-msdownload", "")
                                                 << QStringLiteral("attachment-1.bin");
    // "#!/bin/sh" under a harmless name and type
    QTest::newRow("script bytes") << QByteArray("--b\r\nContent-Type: text/plain; name=notes.txt\r\n"
                                                "Content-Disposition: attachment\r\n\r\n#!/bin/sh\r\n")
                                  << QStringLiteral("notes.txt");
}

void TestPreview::executableAttachmentIsSavedNeverOpened()
{
    QFETCH(QByteArray, part);
    QFETCH(QString, name);
    Preview("m.eml", MessageWith(part));
    const QString strTarget = m_Folder->filePath(QStringLiteral("saved"));
    // The save dialog answers with this path.
    m_Dialogs.m_strAnswer = strTarget;
    // The log's length is noted first so that only the lines written afterwards are checked.
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    emit m_pFrame->GetOutputWnd()->GetFileViewer()->attachmentOpenRequested(0);

    // Nothing is opened; a single warning box is shown and a single save dialog is asked with the
    // attachment's name.
    QVERIFY(m_Opened.isEmpty());
    QCOMPARE(m_Boxes.m_Shown.size(), size_t{1});
    QVERIFY(m_Boxes.m_Shown[0].request.Text.contains(QStringLiteral("could run as a program")));
    QCOMPARE(m_Boxes.m_Shown[0].request.Icon, EMessageIcon::Warning);
    QCOMPARE(m_Dialogs.m_Asked.size(), size_t{1});
    QCOMPARE(m_Dialogs.m_Asked[0].SuggestedName, name);
    QVERIFY(QFileInfo::exists(strTarget));
    // The saved file has no execute bit for owner, group or others.
    QCOMPARE(QFileInfo(strTarget).permissions() & (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions{});
    // The request writes two new log lines, and the second ends with the saved path and a period.
    QCOMPARE(LogLines(*m_pFrame, nLines).size(), qsizetype{2});
    QVERIFY(LogLines(*m_pFrame, nLines).at(1).endsWith(strTarget + QLatin1Char('.')));
    // Nothing was written where the desktop would have been asked to open it.
    QCOMPARE(QDir(m_pFrame->GetState().GetOpenedCopiesPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{});
}

void TestPreview::contextMenuSavesOneOrAll()
{
    Preview("m.eml", MessageWith(Attachment("application/pdf", "; name=a.pdf")
                                 + "--b\r\nContent-Type: application/zip\r\n\r\nPK\r\n"));
    // Below the items: only "Save All Attachments…".
    {
        // Index -1 means no item, as below the items: Save As is disabled and Save All is enabled.
        const std::unique_ptr<QMenu> pMenu = m_pFrame->GetOutputWnd()->GetFileViewer()->CreateAttachmentMenu(-1);
        QCOMPARE(pMenu->actions().size(), qsizetype{2});
        QCOMPARE(pMenu->actions().at(0)->text(), QStringLiteral("Save As\u2026"));
        QVERIFY(!pMenu->actions().at(0)->isEnabled());
        QCOMPARE(pMenu->actions().at(1)->text(), QStringLiteral("Save All Attachments\u2026"));
        QVERIFY(pMenu->actions().at(1)->isEnabled());
    }

    const QString strOne = m_Folder->filePath(QStringLiteral("one.bin"));
    WriteFile(strOne, "old");  // the dialog asked before replacing it
    m_Dialogs.m_strAnswer = strOne;
    // Item 1 is the unnamed zip, so the dialog suggests attachment-2.zip, and the chosen file's
    // old bytes are replaced with "PK".
    TriggerMenuAction(1, QStringLiteral("SaveAttachmentAs"));
    QCOMPARE(m_Dialogs.m_Asked.back().SuggestedName, QStringLiteral("attachment-2.zip"));
    QCOMPARE(ReadAll(strOne), QByteArray("PK"));

    const QString strAll = m_Folder->filePath(QStringLiteral("all"));
    QVERIFY(QDir().mkpath(strAll));
    // An existing a.pdf is kept, and Save All writes its attachment as "a (2).pdf".
    WriteFile(strAll + QStringLiteral("/a.pdf"), "kept");
    m_Dialogs.m_strAnswer = strAll;
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    TriggerMenuAction(0, QStringLiteral("SaveAllAttachments"));
    QCOMPARE(ReadAll(strAll + QStringLiteral("/a.pdf")), QByteArray("kept"));
    QCOMPARE(ReadAll(strAll + QStringLiteral("/a (2).pdf")), QByteArray("ABC"));
    QCOMPARE(ReadAll(strAll + QStringLiteral("/attachment-2.zip")), QByteArray("PK"));
    // One log line is written for each saved file, in order and with the full path.
    QCOMPARE(LogLines(*m_pFrame, nLines), (QStringList{QStringLiteral("Saved the attachment %1/a (2).pdf.").arg(strAll),
                                            QStringLiteral("Saved the attachment %1/attachment-2.zip.").arg(strAll)}));
    QVERIFY(m_Boxes.m_Shown.empty());
    QVERIFY(m_Opened.isEmpty());
}

void TestPreview::attachmentThatCannotBeSavedIsReported()
{
    Preview("m.eml", MessageWith(Attachment("application/pdf", "; name=a.pdf")));
    // The answered path lies in a folder that does not exist.
    m_Dialogs.m_strAnswer = m_Folder->filePath(QStringLiteral("no such folder/a.pdf"));
    const int nLines = static_cast<int>(LogLines(*m_pFrame).size());
    TriggerMenuAction(0, QStringLiteral("SaveAttachmentAs"));
    QCOMPARE(m_Boxes.m_Shown.size(), size_t{1});
    QVERIFY(m_Boxes.m_Shown[0].request.Text.startsWith(QStringLiteral("The attachment \"a.pdf\" could not be saved")));
    // The box text is also the only new log line.
    QCOMPARE(LogLines(*m_pFrame, nLines), QStringList{m_Boxes.m_Shown[0].request.Text});

    // A missing folder for Save All is reported the same way.
    m_Dialogs.m_strAnswer = m_Folder->filePath(QStringLiteral("no such folder"));
    // Saving all attachments into a missing folder shows a second box.
    TriggerMenuAction(0, QStringLiteral("SaveAllAttachments"));
    QCOMPARE(m_Boxes.m_Shown.size(), size_t{2});
    QVERIFY(m_Boxes.m_Shown[1].request.Text.startsWith(QStringLiteral("Not every attachment could be saved")));
}

ORVANE_APP_TEST_MAIN(TestPreview)
#include "preview_test.moc"
