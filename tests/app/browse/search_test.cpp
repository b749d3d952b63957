// The Search command in the window: hits of two folders with their Folder column,
// the checked folders only, case and accents, Stop before the next hit, refusal
// while a search runs, and a hit's preview finding its file.

#include "../test_support.h"
#include "caption_bar.h"
#include "file_view.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_grid_ctrl.h"
#include "orvane_tarnwick_view.h"
#include "output_wnd.h"
#include "orvane_static_viewer.h"
#include "orvane_web_browser.h"
#include "search_dlg.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// Collects the display text of one column for every row, top to bottom, so a test can compare the
// list's contents and their order against one expected list.
QStringList ShownColumn(const CMessageListModel& model, int nColumn)
{
    QStringList texts;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow)
        texts.push_back(model.index(nRow, nColumn).data().toString());
    return texts;
}

// Answers the search dialog once it is up: the text, where to look, then Search.
void WhenSearchDialogShows(const QString& strText, bool bCheckedOnly)
{
    // The answer is queued, not given at once: the dialog is not up yet when this is called, and
    // the queued call runs on the next pass of the event loop, after OnCommand has opened the
    // dialog.
    QTimer::singleShot(0, [strText, bCheckedOnly] {
        auto* pDialog = qobject_cast<CSearchDlg*>(QApplication::activeModalWidget());
        // A failed check here only returns from the lambda; the test then fails through the search
        // never ending or its results not matching.
        QVERIFY(pDialog != nullptr);
        pDialog->GetTextEdit()->setText(strText);
        (bCheckedOnly ? pDialog->GetCheckedFoldersButton() : pDialog->GetAllFoldersButton())->setChecked(true);
        // Pressing Ok starts the search, with the text and scope set just above.
        pDialog->GetButtons()->button(QDialogButtonBox::Ok)->click();
    });
}

}  // namespace

// Every test gets a fresh temporary folder, frame and grid from init, and cleanup takes them down
// again, so no state carries from one test to the next.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void findsHitsWithTheirFolders_data();
    void findsHitsWithTheirFolders();
    void ignoresCaseAndAccents_data();
    void ignoresCaseAndAccents();
    void stopEndsTheSearchBeforeTheNextHit();
    void searchIsRefusedWhileASearchRuns();
    void noCheckedFolderIsSaidAndSearchesNothing();
    void aHitInAMailboxFilePreviewsItsOwnMessage();

private:
    void Write(const QString& strRelative, const QString& strSubject, const QString& strBody = QStringLiteral("x"));
    CFolderTreeItem* FillTree();
    // Runs the Search command with the dialog's answers and waits for its end.
    void Search(const QString& strText, bool bCheckedOnly = false);
    [[nodiscard]] QString LastLogLine() const;

    // Optional, so init can make a new temporary folder for each test and cleanup can delete it at
    // a chosen point, after the frame that uses it.
    std::optional<QTemporaryDir> m_Folder;
    QString m_strMail;
    CRecordingMessageBoxes m_Boxes;
    std::unique_ptr<CMainFrame> m_pFrame;
    COrvaneGridCtrl* m_pGrid = nullptr;
    // Watches the grid's model through every change a test makes and fails the test on any
    // inconsistent model signal.
    std::unique_ptr<QAbstractItemModelTester> m_pModelTester;
};

void TestSearch::init()
{
    m_Folder.emplace();
    m_strMail = m_Folder->path() + QStringLiteral("/Mail");
    m_Boxes = {};
    // The frame gets the recording message boxes, so boxes are recorded and answered from
    // m_Answers instead of being shown.
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    m_pGrid = m_pFrame->GetView()->GetGrid();
    m_pModelTester = std::make_unique<QAbstractItemModelTester>(&m_pGrid->GetModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestSearch::cleanup()
{
    // The process marker is cleared and the worker waited for before anything is destroyed, so no
    // search thread is still running when the frame goes. The tester goes before the frame because
    // it watches the frame's model, and the frame goes before the folder it was given.
    m_pFrame->GetRunGuard().SetProcessRunning(0);
    m_pFrame->GetRunGuard().GetWorkers().WaitForWorker();
    m_pModelTester.reset();
    m_pFrame.reset();
    m_Folder.reset();
}

void TestSearch::Write(const QString& strRelative, const QString& strSubject, const QString& strBody)
{
    // A minimal mail with CRLF line ends, fixed sender and recipient, and a UTF-8 subject and
    // body. The body defaults to "x", so a search matches only on the subject unless a body is
    // given.
    const QByteArray message = "From: ann@example.org\r\nTo: bob@example.org\r\nSubject: " + strSubject.toUtf8()
                               + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + strBody.toUtf8() + "\r\n";
    QVERIFY(WriteTestFile(m_strMail + QLatin1Char('/') + strRelative, message));
}

CFolderTreeItem* TestSearch::FillTree()
{
    // The tree is filled from the Mail folder's path in the file system's encoding. The returned
    // root is what the tests check and uncheck.
    return m_pFrame->GetFileView()->FillFolderTree(QFile::encodeName(m_strMail).toStdString());
}

void TestSearch::Search(const QString& strText, bool bCheckedOnly)
{
    WhenSearchDialogShows(strText, bCheckedOnly);
    m_pFrame->OnCommand(ID_RIBBON_SEARCH);
    // The search has ended once its hits and its closing box have reached the window.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
}

QString TestSearch::LastLogLine() const
{
    const std::vector<QString> lines = m_pFrame->GetOutputWnd()->GetLogList()->GetLog().GetLines();
    // An empty log gives an empty string rather than failing.
    return lines.empty() ? QString() : lines.back();
}

void TestSearch::findsHitsWithTheirFolders_data()
{
    QTest::addColumn<bool>("checkedOnly");
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("total");
    // In the tree's order, as the folder pane shows it.
    QTest::newRow("all folders") << false << QStringList{"re: REPORT numbers", "Quarterly report"}
                                 << QStringList{"Mail/Sent", "Mail/Inbox"} << QStringLiteral("all 2 folders")
                                 << QStringLiteral("2 messages found in 4 searched.");
    // With only Sent checked, just c.eml matches, out of the two mails in Sent.
    QTest::newRow("checked only") << true << QStringList{"re: REPORT numbers"} << QStringList{"Mail/Sent"}
                                  << QStringLiteral("1 folder") << QStringLiteral("1 message found in 2 searched.");
}

void TestSearch::findsHitsWithTheirFolders()
{
    QFETCH(bool, checkedOnly);
    QFETCH(QStringList, subjects);
    QFETCH(QStringList, folders);
    QFETCH(QString, searched);
    QFETCH(QString, total);
    Write(QStringLiteral("Inbox/a.eml"), QStringLiteral("Quarterly report"));
    Write(QStringLiteral("Inbox/b.eml"), QStringLiteral("lunch"));
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/Sent/c.eml"),
                          MakeTestMessage(QStringLiteral("re: REPORT numbers"), QStringLiteral("cy@example.org"), {},
                                          QStringLiteral("numbers.pdf"))));
    Write(QStringLiteral("Sent/d.eml"), QStringLiteral("holiday"));
    CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    CFolderTreeItem* pRoot = FillTree();
    // Only Sent is left checked. This matters only for the checked-only row, since the other row
    // searches every folder whatever is checked.
    tree.SetItemCheck(pRoot, false);
    for (CFolderTreeItem* pItem = tree.GetChildItem(pRoot); pItem != nullptr; pItem = tree.GetNextSiblingItem(pItem))
        if (tree.GetItemText(pItem) == "Sent")
            tree.SetItemCheck(pItem, true);

    // "report" must match both "Quarterly report" and the capitalised "REPORT", so this also
    // checks case.
    Search(QStringLiteral("report"), checkedOnly);

    const CMessageListModel& model = m_pGrid->GetModel();
    // Search results show the Folder column, which a plain folder listing hides (see the end of
    // this test).
    QVERIFY(!m_pGrid->horizontalHeader()->isSectionHidden(CMessageListModel::kFolder));
    QCOMPARE(ShownColumn(model, CMessageListModel::kSubject), subjects);
    QCOMPARE(ShownColumn(model, CMessageListModel::kFolder), folders);
    // Every hit has a serial number, so that column has as many rows as there are subjects.
    QCOMPARE(ShownColumn(model, CMessageListModel::kSerialNo).size(), subjects.size());
    const std::vector<QString> lines = m_pFrame->GetOutputWnd()->GetLogList()->GetLog().GetLines();
    QVERIFY(lines.size() >= 2);
    // The next-to-last log line announces the search and its scope; the last line holds the total,
    // which is also the text of the final box.
    QCOMPARE(lines[lines.size() - 2],
             QStringLiteral("Searching %1 for \"report\" in From, To, Subject and the body text").arg(searched));
    QCOMPARE(lines.back(), total);
    QCOMPARE(m_Boxes.m_Shown.back().request.Text, total);
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(),
             QStringLiteral("Search \"report\" [%1 found / %2 searched]").arg(subjects.size()).arg(checkedOnly ? 2 : 4));
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    // A hit knows its own file, whichever folder the window listed last: its preview
    // reads it (the attachment is the file's, not the row's).
    QCOMPARE(QString::fromStdString(m_pFrame->GetMessageFilePath(0)), m_strMail + QStringLiteral("/Sent/c.eml"));
    emit m_pGrid->rowActivated(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
    QCOMPARE(m_pFrame->GetOutputWnd()->GetFileViewer()->GetSubject(), QStringLiteral("re: REPORT numbers"));
    QCOMPARE(m_pFrame->GetOutputWnd()->GetFileViewer()->GetAttachmentList()->count(), 1);
    QCOMPARE(m_pFrame->GetOutputWnd()->GetFileViewer()->GetAttachmentList()->item(0)->text(), QStringLiteral("numbers.pdf"));

    // Listing a folder afterwards shows its own columns again.
    emit m_pFrame->GetFileView()->GetTreeCtrl()->folderActivated(tree.GetChildItem(pRoot), EFolderTreeHit::OnLabel);
    // Listing the first child of the root runs as its own job, so the test waits until the window
    // is no longer busy.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
    QVERIFY(m_pGrid->horizontalHeader()->isSectionHidden(CMessageListModel::kFolder));
}

// A hit inside a mailbox file previews that message, not the file's first one.
void TestSearch::aHitInAMailboxFilePreviewsItsOwnMessage()
{
    // An mbox file holding two messages, each starting at its "From " line. Only the second body
    // holds the needle, so the preview must show that message rather than the file's start.
    const QByteArray box = "From a@example.org Mon Jan  1 00:00:00 2024\n"
                           "From: a@example.org\nSubject: first\n\nnothing here\n\n"
                           "From b@example.org Mon Jan  1 00:00:00 2024\n"
                           "From: b@example.org\nSubject: second\n\nthe needle is here\n";
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/Inbox/box.mbox"), box));
    QVERIFY(FillTree() != nullptr);
    Search(QStringLiteral("needle"));
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject), QStringList{QStringLiteral("second")});
    emit m_pGrid->rowActivated(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
    // The preview writes the message to a page file; reading that file shows which message's text
    // was rendered.
    QFile page(m_pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->GetLocation());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QByteArray shown = page.readAll();
    QVERIFY2(shown.contains("the needle is here") && !shown.contains("nothing here"), shown.constData());
}

void TestSearch::ignoresCaseAndAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("subjects");
    // Each row pairs a search text with the only subject expected to match among the four mails
    // written below.
    QTest::newRow("no accent finds the accented") << QStringLiteral("zurich") << QStringList{"Zürich office"};
    QTest::newRow("capitals with accent") << QStringLiteral("ZÜRICH") << QStringList{"Zürich office"};
    QTest::newRow("accent finds the plain") << QStringLiteral("Café") << QStringList{"CAFE menu"};
    // The sharp s in "Hauptstraße" must match "strasse", and it sits in the body, so body text is
    // searched too.
    QTest::newRow("sharp s in the body") << QStringLiteral("strasse") << QStringList{"directions"};
}

void TestSearch::ignoresCaseAndAccents()
{
    QFETCH(QString, text);
    QFETCH(QStringList, subjects);
    Write(QStringLiteral("a.eml"), QStringLiteral("Zürich office"));
    Write(QStringLiteral("b.eml"), QStringLiteral("CAFE menu"));
    // d.eml matches none of the texts and so checks that a search does not simply list everything.
    Write(QStringLiteral("c.eml"), QStringLiteral("directions"), QStringLiteral("at Hauptstraße 5"));
    Write(QStringLiteral("d.eml"), QStringLiteral("other"));
    FillTree();
    Search(text);
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject), subjects);
}

void TestSearch::stopEndsTheSearchBeforeTheNextHit()
{
    // Two-digit names (m00 to m59) make the file order match the subject numbers, so the first two
    // hits are "match 0" and "match 1".
    for (int i = 0; i < 60; ++i)
        Write(QStringLiteral("m%1.eml").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("match %1").arg(i));
    FillTree();
    // Stop is pressed and confirmed while the second hit is handed to the list.
    m_Boxes.m_Answers.push_back(EMessageResult::Yes);
    connect(&m_pGrid->GetModel(), &CMessageListModel::RowHeld, this, [this] {
        // RowHeld comes as each hit reaches the list; at the second row Stop is pressed, and no
        // third row is expected to arrive.
        if (m_pGrid->GetRowCount() == 2)
            m_pFrame->OnCommand(ID_RIBBON_STOP);
    });
    Search(QStringLiteral("match"));
    // Lets anything still queued after the search's end reach the list before its rows are
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject), (QStringList{"match 0", "match 1"}));
    QVERIFY2(m_Boxes.m_Shown.back().request.Text.startsWith(QStringLiteral("The search was stopped: 2 messages found")),
             qPrintable(m_Boxes.m_Shown.back().request.Text));
    QCOMPARE(LastLogLine(), m_Boxes.m_Shown.back().request.Text);
    // Stop asks its confirmation exactly once.
    QCOMPARE(m_Boxes.Count(QStringLiteral("Are you sure to stop the running process?")), 1);
}

void TestSearch::searchIsRefusedWhileASearchRuns()
{
    for (int i = 0; i < 20; ++i)
        Write(QStringLiteral("m%1.eml").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("match %1").arg(i));
    FillTree();
    // A second Search while the first hands over its first hit: refused, no dialog.
    bool bAsked = false;
    connect(&m_pGrid->GetModel(), &CMessageListModel::RowHeld, this, [&] {
        // Only the first hit triggers the second Search; later hits would otherwise ask again for
        // every row.
        if (bAsked)
            return;
        bAsked = true;
        m_pFrame->OnCommand(ID_RIBBON_SEARCH);
        // The refused Search must not open the search dialog.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    });
    Search(QStringLiteral("match"));
    QVERIFY(bAsked);
    // Two boxes in all: the refusal, then the final total. The first search goes on and finds all
    // 20 mails.
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{2});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, QStringLiteral("Please stop the running process to continue the process."));
    QCOMPARE(m_Boxes.m_Shown[1].request.Text, QStringLiteral("20 messages found in 20 searched."));
    QCOMPARE(m_pGrid->GetRowCount(), 20);
}

void TestSearch::noCheckedFolderIsSaidAndSearchesNothing()
{
    Write(QStringLiteral("Inbox/a.eml"), QStringLiteral("match"));
    CFolderTreeItem* pRoot = FillTree();
    // With the root unchecked, the test expects the "No folder is checked" box in place of any
    // search.
    m_pFrame->GetFileView()->GetFolderTree().SetItemCheck(pRoot, false);
    Search(QStringLiteral("match"), true);
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, QStringLiteral("No folder is checked: check the folders to search."));
    QCOMPARE(m_pGrid->GetRowCount(), 0);
    // No search list was made, so the Folder column stays hidden.
    QVERIFY(m_pGrid->horizontalHeader()->isSectionHidden(CMessageListModel::kFolder));
}

ORVANE_APP_TEST_MAIN(TestSearch)
#include "search_test.moc"
