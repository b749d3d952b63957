// The folder scan and the message list: rows of a fixture folder, an unreadable
// file, Stop, refusal while running, sorting and filtering, and the row a click
// names after both.

#include "../test_support.h"
#include "caption_bar.h"
#include "file_view.h"
#include "folder_scan_job.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "orvane_web_browser.h"

#include "mail/eml_file.h"
#include "mail/mail_date.h"
#include "mail/mail_record.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>
#include <thread>

namespace {

// Counts the events of one type that a widget receives.
class CEventCounter : public QObject {
public:
    // The count lives with the caller and is held by reference, so the caller's int must outlive
    // this object. The caller may set it back to zero between phases, as the last test does,
    // without touching the filter.
    CEventCounter(QObject* pWatched, QEvent::Type eType, int& nCount) : m_eType(eType), m_nCount(nCount)
    {
        // Installing itself as the filter of pWatched is all the setup there is; counting starts
        // with the next event of that type.
        pWatched->installEventFilter(this);
    }
    // Returns false, so the watched widget still gets every event: the counter only watches and
    // never swallows a paint.
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == m_eType)
            ++m_nCount;
        return false;
    }

private:
    QEvent::Type m_eType;
    int& m_nCount;
};

// Reads the display text of each row in view order, so the result reflects the current sort and
// filter. FindRow and RowIdAt go by record id instead, which is how the tests tell shown position
// apart from identity.
QStringList ShownColumn(const CMessageListModel& model, int nColumn)
{
    QStringList texts;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow)
        texts.push_back(model.index(nRow, nColumn).data().toString());
    return texts;
}

}  // namespace

class TestMessageList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scanListsTheFolder();
    void scanStopsAfterTheCurrentFile();
    void scanJobReportsInOrderAndEndsLast_data();
    void scanJobReportsInOrderAndEndsLast();
    void folderClickIsRefusedWhileAScanRuns();
    void aSecondListingHoldsOnlyItsOwnRows();
    void folderWithoutMessagesListsNothing();
    void folderGoneSinceOpenSaysSo();
    void mailboxMessagePreviewsFromItsRow();
    void sortOrders_data();
    void sortOrders();
    void rowTakesItsInstantFromTheRecord();
    void attachmentMarkFollowsWhatSaveStores_data();
    void attachmentMarkFollowsWhatSaveStores();
    void filterHidesRowsAndKeepsTheirIds();
    void newListingClearsFiltersKeepsSortAndCountsHiddenRows();
    void filterBoxesMoveWithTheirColumns();
    void clickAfterSortAndFilterNamesTheRightMessage();
    void arrowKeysPreviewTheRowTheyRestOn();
    void rowsAddedOutOfSightRepaintNothingAndCanBeReached();

private:
    // Fills the tree from the fixture folder "Mail" and returns its item for strName
    // ("" the root).
    CFolderTreeItem* FillTree(const QString& strName = {});
    void Scan(CFolderTreeItem* pItem);
    [[nodiscard]] QStringList LogLines() const;

    // Held in an optional so init can make a fresh temporary folder for each test and cleanup can
    // remove it after the frame is gone.
    std::optional<QTemporaryDir> m_Folder;
    QString m_strMail;
    CRecordingMessageBoxes m_Boxes;
    std::unique_ptr<CMainFrame> m_pFrame;
    // Owned by the frame and taken in init, so it is valid only between init and cleanup.
    COrvaneGridCtrl* m_pGrid = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_pModelTester;
    std::unique_ptr<QAbstractItemModelTester> m_pLogTester;
};

void TestMessageList::init()
{
    // Each test gets its own empty folder. The frame's workspace is under it, so no state carries
    // from one test to the next.
    m_Folder.emplace();
    m_strMail = m_Folder->path() + QStringLiteral("/Mail");
    // Clearing the recorded boxes lets a test count only its own boxes;
    // arrowKeysPreviewTheRowTheyRestOn expects exactly one.
    m_Boxes = {};
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    m_pGrid = m_pFrame->GetView()->GetGrid();
    // Every change the tests make to the list is checked against the model rules.
    m_pModelTester = std::make_unique<QAbstractItemModelTester>(&m_pGrid->GetModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The log list is a model too, so lines the scan appends from its reports are checked against
    // the same rules as the grid's rows.
    m_pLogTester = std::make_unique<QAbstractItemModelTester>(&m_pFrame->GetOutputWnd()->GetLogList()->GetLog(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestMessageList::cleanup()
{
    // Clearing the run flag asks any job still going to stop after its current file. The wait that
    // follows keeps a worker from reporting into a frame that is being destroyed.
    m_pFrame->GetRunGuard().SetProcessRunning(0);
    m_pFrame->GetRunGuard().GetWorkers().WaitForWorker();
    // The testers watch models owned by the frame, so they are dropped before it. The folder goes
    // last because the frame's workspace lives inside it.
    m_pLogTester.reset();
    m_pModelTester.reset();
    m_pFrame.reset();
    m_Folder.reset();
}

QStringList TestMessageList::LogLines() const
{
    QStringList lines;
    // Copies the log's lines into a QStringList so QCOMPARE can print both sides when a test
    // fails.
    for (const QString& strLine : m_pFrame->GetOutputWnd()->GetLogList()->GetLog().GetLines())
        lines.push_back(strLine);
    return lines;
}

CFolderTreeItem* TestMessageList::FillTree(const QString& strName)
{
    CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    // The path is passed in the local file-name encoding. The returned item is the root, which
    // stands for the Mail folder itself.
    CFolderTreeItem* pItem = m_pFrame->GetFileView()->FillFolderTree(QFile::encodeName(m_strMail).toStdString());
    // Only the root's direct children are searched, by their shown text. If none matches, the loop
    // ends on nullptr and Scan then fails its first check.
    if (!strName.isEmpty())
        for (pItem = tree.GetChildItem(pItem); pItem != nullptr && tree.GetItemText(pItem) != strName.toStdString();
             pItem = tree.GetNextSiblingItem(pItem)) {
        }
    return pItem;
}

void TestMessageList::Scan(CFolderTreeItem* pItem)
{
    QVERIFY(pItem != nullptr);
    // Emitting the tree's signal with a label hit stands in for a click on the folder's name.
    emit m_pFrame->GetFileView()->GetTreeCtrl()->folderActivated(pItem, EFolderTreeHit::OnLabel);
    // The listing has started: its end is handled on the window's thread, later.
    QVERIFY(m_pFrame->IsBusy());
    // The listing has ended once its rows and its closing box have reached the window.
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
}

void TestMessageList::scanListsTheFolder()
{
    // The trailing slash lets file names be appended directly.
    const QString strInbox = m_strMail + QStringLiteral("/Inbox/");
    QVERIFY(WriteTestFile(strInbox + "a.eml", MakeTestMessage("First", "ann@example.org", "Tue, 1 Mar 2016 10:00:00 +0100")));
    QVERIFY(WriteTestFile(strInbox + "b.eml", MakeTestMessage("Second", "bob@example.org", "not a date", "report.pdf")));
    QVERIFY(WriteTestFile(strInbox + "c.eml", MakeTestMessage("Third", "cy@example.org", "")));
    // A directory with a message's name is not counted. The caption below reads "[3 / 4]" for a,
    // b, c and d, with y.eml not among them.
    QVERIFY(QDir().mkpath(strInbox + "y.eml"));  // a folder is no message
    // A file the scan cannot read (too large to be read whole; sparse, so it costs
    // no disk): it counts, but gets no row.
    QFile big(strInbox + "d.eml");
    // One byte over kMaxEmlFileSize is the smallest file the scan refuses to read whole.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kMaxEmlFileSize + 1));
    big.close();
    QStringList shownPages;
    m_pFrame->SetPreviewPageHandler([&](const QString& strPath) { shownPages.push_back(strPath); });
    // A line logged before the scan shows that the scan appends to the log rather than clearing
    // it.
    m_pFrame->SendLogLine(QStringLiteral("earlier"));

    Scan(FillTree(QStringLiteral("Inbox")));

    const CMessageListModel& model = m_pGrid->GetModel();
    // d.eml gets no row, so serial numbers run 1 to 3 with no gap where it would have been.
    QCOMPARE(ShownColumn(model, CMessageListModel::kSerialNo), (QStringList{"1", "2", "3"}));
    QCOMPARE(ShownColumn(model, CMessageListModel::kAttachment), (QStringList{"", "Yes", ""}));
    QCOMPARE(ShownColumn(model, CMessageListModel::kSubject), (QStringList{"First", "Second", "Third"}));
    QCOMPARE(ShownColumn(model, CMessageListModel::kFrom),
             (QStringList{"ann@example.org", "bob@example.org", "cy@example.org"}));
    // The Date column shows the header text as written, including unparsable and empty values.
    QCOMPARE(ShownColumn(model, CMessageListModel::kDateTime),
             (QStringList{"Tue, 1 Mar 2016 10:00:00 +0100", "not a date", ""}));
    QVERIFY(!model.index(1, CMessageListModel::kAttachment).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(model.index(0, CMessageListModel::kAttachment).data(Qt::DecorationRole).isNull());
    // 3 rows shown out of 4 files counted: the unreadable file counts but gets no row.
    QCOMPARE(m_pFrame->GetCaptionBar()->GetText(), QStringLiteral("Inbox [3 / 4]"));
    // The file that could not be read is named, with the reason, as the command line's list does.
    QCOMPARE(LogLines(), (QStringList{"earlier", "Please wait while Inbox folder is scanning....",
                                      "Counting Mails in selected Folder", "Processing emails in selected Folder",
                                      "Could not read file: " + strInbox + "d.eml (too large to read)",
                                      "Total number of email items: 3"}));
    // The total is the only box shown; the unreadable file is reported only in the log.
    QCOMPARE(m_Boxes.m_Shown.size(), std::size_t{1});
    QCOMPARE(m_Boxes.m_Shown[0].request.Text, QStringLiteral("Total number of email items: 3"));
    QCOMPARE(m_Boxes.m_Shown[0].request.Icon, EMessageIcon::None);
    QCOMPARE(m_Boxes.m_Shown[0].request.Caption, QStringLiteral("Orvane EML to NSF Converter"));
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
    // each row keeps the name of its own file (d.eml, unread, has none)
    QStringList fileNames;
    // Record ids run from 0 to GetRowCount() - 1, so FindRow reaches each row whatever the view
    // shows.
    for (std::int64_t nRecord = 0; nRecord < model.GetRowCount(); ++nRecord)
        fileNames.push_back(QString::fromUtf8(model.FindRow(nRecord)->FileName));
    QCOMPARE(fileNames, (QStringList{"a.eml", "b.eml", "c.eml"}));
    // The rows' instants are the records' parsed Date (1 Mar 2016 09:00 UTC).
    QCOMPARE(model.FindRow(0)->DateInstant, std::optional<std::int64_t>(1456822800));
    // "not a date" leaves the row without an instant even though its text is shown.
    QVERIFY(!model.FindRow(1)->DateInstant);
    // Record id 1 maps back to the file it was read from, which is what preview and save rely on.
    QCOMPARE(QString::fromStdString(m_pFrame->GetMessageFilePath(1)), strInbox + "b.eml");
    // The blank page was shown while the list filled.
    QCOMPARE(shownPages.size(), 1);
    QVERIFY(shownPages[0].startsWith(m_pFrame->GetState().GetWorkspacePath()));
    // The page's exact byte size pins the blank page's content without the test reading it.
    QCOMPARE(QFileInfo(shownPages[0]).size(), 110);
}

void TestMessageList::scanStopsAfterTheCurrentFile()
{
    for (int i = 0; i < 10; ++i)
        QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/m%1.eml").arg(i), MakeTestMessage("s", "f@x.org", "")));
    // Stop is answered while the second row is handed over.
    connect(&m_pGrid->GetModel(), &CMessageListModel::RowHeld, this, [this] {
        // RowHeld fires as each row is handed to the model. Clearing the flag at two rows leaves
        // the scan with eight files unread.
        if (m_pGrid->GetRowCount() == 2)
            m_pFrame->GetRunGuard().SetProcessRunning(0);
    });
    Scan(FillTree());
    // Exactly two rows, and a total of 2 rather than 10: the scan checks the flag between files
    // and adds nothing after a stop.
    QCOMPARE(m_pGrid->GetRowCount(), 2);
    QCOMPARE(m_Boxes.m_Shown.back().request.Text, QStringLiteral("Total number of email items: 2"));
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

// What the job reports, in the order its signals come, run on a worker thread of its own.
void TestMessageList::scanJobReportsInOrderAndEndsLast_data()
{
    // "reports" is the exact sequence of signals the job emits, each flattened to one line of
    // text.
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QStringList>("reports");
    // b.eml is unreadable, so c.eml takes serial 2 and the log line for b falls between the two
    // rows. The closing progress reads "Mail [2 / 3]" at position 3, and "finished" comes last.
    QTest::newRow("whole listing")
        << false
        << QStringList{"log Counting Mails in selected Folder", "counted 3",
                       "log Processing emails in selected Folder", "row 1 a.eml", "log Could not read file: ",
                       "row 2 c.eml", "progress Mail [2 / 3] 3", "finished"};
    // Stop requested before the first row: no row comes, the end still does.
    QTest::newRow("stopped") << true
                             << QStringList{"log Counting Mails in selected Folder", "counted 3",
                                            "log Processing emails in selected Folder", "progress  3", "finished"};
}

void TestMessageList::scanJobReportsInOrderAndEndsLast()
{
    QFETCH(bool, stopped);
    QFETCH(QStringList, reports);
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/a.eml"), MakeTestMessage("a", "f@x.org", "")));
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/c.eml"), MakeTestMessage("c", "f@x.org", "")));
    QFile big(m_strMail + QStringLiteral("/b.eml"));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kMaxEmlFileSize + 1));
    big.close();
    CMessageTextStore store;
    // The job is built by itself, without a frame, over the Mail folder; a.eml, b.eml and c.eml
    // are its only entries.
    CFolderScanJob job({QFile::encodeName(m_strMail).toStdString(), QStringLiteral("Mail"), &store, {}, {}});
    QStringList seen;
    // Direct connections run each handler on the worker thread at the moment of emission, so
    // `seen` records the true emission order. The join below makes reading it afterwards safe.
    connect(&job, &CFolderScanJob::counted, &job, [&](qint64 n) { seen << QStringLiteral("counted %1").arg(n); },
            Qt::DirectConnection);
    connect(&job, &CFolderScanJob::rowsReady, &job, [&](const std::vector<CMessageRow>& vRows) {
        for (const CMessageRow& row : vRows)
            seen << QStringLiteral("row %1 %2").arg(row.SerialNo).arg(QString::fromUtf8(row.FileName));
    }, Qt::DirectConnection);
    connect(&job, &CFolderScanJob::logEntry, &job, [&](const CLogEntry& entry) {
        // The unread file's line names its path and reason; its start is enough here.
        const QString strLine = FormatLogLine(entry);
        // "Could not read file: " is exactly 21 characters. Cutting there drops the temporary path
        // and reason, which differ from run to run.
        seen << QStringLiteral("log ") + (entry.Kind == ELogEntryKind::FileNotRead ? strLine.left(21) : strLine);
    }, Qt::DirectConnection);
    connect(&job, &CFolderScanJob::progress, &job,
            [&](const QString& strCaption, int nPos) { seen << QStringLiteral("progress %1 %2").arg(strCaption).arg(nPos); },
            Qt::DirectConnection);
    connect(&job, &CFolderScanJob::finished, &job, [&] { seen << QStringLiteral("finished"); }, Qt::DirectConnection);
    // Stop is requested before Run starts, so the job meets it before its first row. It still
    // reports a count, a progress with an empty caption and position 3, and finished.
    std::stop_source stop;
    if (stopped)
        stop.request_stop();
    // Joined at once: the job's own thread is used only so that Run does not execute on the test's
    // thread.
    std::thread worker([&] { job.Run(stop.get_token()); });
    worker.join();
    QCOMPARE(seen, reports);
}

// Enough messages for the scan's threads to share the work; the second listing's
// texts are written over the memory of the first's.
void TestMessageList::aSecondListingHoldsOnlyItsOwnRows()
{
    // Names are padded to three digits, so name order matches i. That lets each row be matched to
    // its file below.
    for (int i = 0; i < 400; ++i)
        QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/A/%1.eml").arg(i, 3, 10, QLatin1Char('0')),
                              MakeTestMessage(QStringLiteral("first listing, message %1").arg(i), "a@x.org", "")));
    for (int i = 0; i < 300; ++i)
        QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/B/%1.eml").arg(i, 3, 10, QLatin1Char('0')),
                              MakeTestMessage(QStringLiteral("b%1").arg(i), "b@x.org", "")));
    Scan(FillTree(QStringLiteral("A")));
    QCOMPARE(m_pGrid->GetRowCount(), 400);
    Scan(FillTree(QStringLiteral("B")));
    const CMessageListModel& model = m_pGrid->GetModel();
    // 300 rows, not 700: none of A's 400 rows survive into B's listing.
    QCOMPARE(model.rowCount(), 300);
    for (int i = 0; i < 300; ++i) {
        const CMessageRow& row = *model.FindRow(i);
        // Each row's text must be its own file's, not text left in memory from the longer first
        // listing.
        QCOMPARE(QStringView(row.SubjectText), QStringLiteral("b%1").arg(i));
        QCOMPARE(QStringView(row.FromText), QStringLiteral("b@x.org"));
        QCOMPARE(QString::fromUtf8(row.FileName), QStringLiteral("%1.eml").arg(i, 3, 10, QLatin1Char('0')));
    }
}

void TestMessageList::folderClickIsRefusedWhileAScanRuns()
{
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/A/a.eml"), MakeTestMessage("a", "f@x.org", "")));
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/B/b.eml"), MakeTestMessage("b", "f@x.org", "")));
    CFolderTreeItem* pA = FillTree(QStringLiteral("A"));
    // Scanning A and then B leaves the grid with B's single row and B as the scan item, which the
    // refusal must keep.
    Scan(pA);
    CFolderTreeItem* pB = FillTree(QStringLiteral("B"));
    Scan(pB);
    m_pFrame->GetFileView()->GetTreeCtrl()->SelectItem(pB);
    // The flag is set by hand with no job behind it: the refusal depends on the flag alone.
    m_pFrame->GetRunGuard().SetProcessRunning(1);
    const std::size_t nBoxes = m_Boxes.m_Shown.size();
    CFolderTreeItem* pRoot = m_pFrame->GetFileView()->GetFolderTree().GetRootItem();
    // Moving the selection to the root first lets the test see the refusal put it back on B.
    m_pFrame->GetFileView()->GetTreeCtrl()->SelectItem(pRoot);

    emit m_pFrame->GetFileView()->GetTreeCtrl()->folderActivated(pRoot, EFolderTreeHit::OnLabel);
    // The refusal adds exactly one box. The selection returns to B, and the rows and the scan item
    // stay as they were.
    QCOMPARE(m_Boxes.m_Shown.size(), nBoxes + 1);
    QCOMPARE(m_Boxes.m_Shown.back().request.Text, QStringLiteral("Please stop the running process to continue the process."));
    QCOMPARE(m_pFrame->GetFileView()->GetTreeCtrl()->GetSelectedItem(), pB);
    QCOMPARE(m_pGrid->GetRowCount(), 1);
    QCOMPARE(m_pFrame->GetScanItem(), pB);
}

void TestMessageList::folderWithoutMessagesListsNothing()
{
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/Sub/a.eml"), MakeTestMessage("a", "f@x.org", "")));
    Scan(FillTree());  // the root holds no message of its own: item data 0
    QCOMPARE(m_pGrid->GetRowCount(), 0);
    // The first line is dropped from the comparison. An empty folder gets no counting or
    // processing lines, only a total of 0.
    QCOMPARE(LogLines().mid(1), QStringList{QStringLiteral("Total number of email items: 0")});
    QCOMPARE(m_Boxes.m_Shown.back().request.Text, QStringLiteral("Total number of email items: 0"));
}

void TestMessageList::folderGoneSinceOpenSaysSo()
{
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/Gone/a.eml"), MakeTestMessage("a", "f@x.org", "")));
    // The tree is filled while Gone exists, then the folder is deleted, so the item names a path
    // that no longer exists.
    CFolderTreeItem* pGone = FillTree(QStringLiteral("Gone"));
    QVERIFY(QDir(m_strMail + QStringLiteral("/Gone")).removeRecursively());
    Scan(pGone);
    QCOMPARE(m_pGrid->GetRowCount(), 0);
    // Counting starts, the folder error follows, and the processing step is skipped. The listing
    // still ends with a total.
    QCOMPARE(LogLines().mid(1), (QStringList{"Counting Mails in selected Folder",
                                             "Could not read folder: " + m_strMail + "/Gone",
                                             "Total number of email items: 0"}));
    // A failed listing still clears the run flag, so later folder clicks are not refused.
    QCOMPARE(m_pFrame->GetRunGuard().GetProcessRunning(), 0);
}

// A mailbox file is listed as a folder of its messages; a row of it previews its own
// message, read from its place in the file.
void TestMessageList::mailboxMessagePreviewsFromItsRow()
{
    // Two messages, each opened by a "From " separator line, make one mailbox file that the tree
    // lists as a folder.
    QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/box.mbox"),
                          "From a@example.org Mon Jan  1 00:00:00 2024\n" + MakeTestMessage("one", "a@example.org", "")
                              + "\nFrom b@example.org Mon Jan  1 00:00:00 2024\n"
                              + MakeTestMessage("two", "b@example.org", "")));
    Scan(FillTree(QStringLiteral("box.mbox")));
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject), (QStringList{"one", "two"}));

    // Activating row 1 stands in for a click on the second message; the preview then runs as work.
    emit m_pGrid->rowActivated(1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_pFrame->IsBusy(), 60000);
    QFile page(m_pFrame->GetOutputWnd()->GetFileViewer()->GetBrowser()->GetLocation());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    // The page holds exactly the second message followed by one zero byte. It contains neither the
    // first message nor the separator line, so only that message's span of the file was read.
    QCOMPARE(page.readAll(), MakeTestMessage("two", "b@example.org", "") + '\0');
}

void TestMessageList::sortOrders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("serials");  // S.No. of the shown rows
    // Rows (serials 1..10): 1 "b" 1 Jan 2016, 2 "A" no date, 3 "c" 2015, 4..9 "B", "b"...
    // on 3..8 Jan 2016, 10 "a" 2017.
    QTest::newRow("S.No. by number") << int(CMessageListModel::kSerialNo) << true
                                     << QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"};
    QTest::newRow("Subject ignoring case, ties in list order") << int(CMessageListModel::kSubject) << false
                                                               << QStringList{"2", "10", "1", "4", "5", "6", "7", "8", "9", "3"};
    QTest::newRow("Date by instant, unparsable last") << int(CMessageListModel::kDateTime) << false
                                                      << QStringList{"3", "1", "4", "5", "6", "7", "8", "9", "10", "2"};
}

void TestMessageList::sortOrders()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, serials);
    CMessageListModel& model = m_pGrid->GetModel();
    const char* const subjects[] = {"b", "A", "c", "B", "b", "b", "b", "b", "b", "a"};
    const char* const dates[] = {"1 Jan 2016 00:00 +0000", "someday", "1 Jan 2015 00:00 +0000"};
    // Serials are i + 1, so serial 10 is the "a" row whose date is set to 2017 below.
    for (int i = 0; i < 10; ++i) {
        CMailRecord record;
        record.Subject = QString::fromLatin1(subjects[i]).toStdU16String();
        record.Date = i < 3 ? QString::fromLatin1(dates[i]).toStdU16String()
                                 : QStringLiteral("%1 Jan 2016 12:00 +0000").arg(i).toStdU16String();
        if (i == 9)
            record.Date = u"1 Jan 2017 00:00 +0000";
        // The instant comes from parsing the text here. "someday" gives none, which puts serial 2
        // last in the Date sort.
        record.PostedDate = ParseMailDate(*record.Date);
        model.AppendRow(record);
    }
    // Stable ordering is what puts serial 2 ("A") before 10 ("a"), and 1 before 4 through 9, in
    // the Subject case.
    model.SortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(ShownColumn(model, CMessageListModel::kSerialNo), serials);
    // Cells keep their texts; rows keep their ids.
    for (int nRow = 0; nRow < model.rowCount(); ++nRow)
        QCOMPARE(model.RowIdAt(nRow) + 1, model.index(nRow, 0).data().toString().toLongLong());
}

void TestMessageList::rowTakesItsInstantFromTheRecord()
{
    // The row shows the Date text but sorts by the record's instant; the text is not
    // parsed a second time, so a record without an instant gives a row without one.
    CMessageListModel& model = m_pGrid->GetModel();
    CMailRecord record;
    record.Date = u"1 Jan 2016 00:00 +0000";
    // 42 has nothing to do with the text. A row holding 42 proves the instant came from the record
    // and not from parsing the Date text.
    record.PostedDate = CMailDate{.UtcSeconds = 42};
    model.AppendRow(record);
    // The second row has the same parsable text but no instant, so the text alone does not give
    // one.
    record.PostedDate.reset();
    model.AppendRow(record);
    QCOMPARE(model.FindRow(0)->DateInstant, std::optional<std::int64_t>(42));
    QVERIFY(!model.FindRow(1)->DateInstant);
    QCOMPARE(ShownColumn(model, CMessageListModel::kDateTime),
             (QStringList{"1 Jan 2016 00:00 +0000", "1 Jan 2016 00:00 +0000"}));
}

void TestMessageList::attachmentMarkFollowsWhatSaveStores_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<bool>("marked");
    QTest::newRow("named pdf")
        << QByteArray("Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=a.pdf\r\n\r\nx\r\n")
        << true;
    // Stored as "attachment-1.bin": the mark must not wait for a name.
    QTest::newRow("nameless binary") << QByteArray("Content-Type: application/octet-stream\r\n\r\nx\r\n") << true;
    QTest::newRow("nameless inline picture")
        << QByteArray("Content-Type: image/png\r\nContent-Disposition: inline\r\n\r\nx\r\n") << true;
    QTest::newRow("forwarded message") << QByteArray("Content-Type: message/rfc822\r\n\r\nSubject: in\r\n\r\nx\r\n")
                                       << true;
    QTest::newRow("second body text") << QByteArray("Content-Type: text/html\r\n\r\n<p>x</p>\r\n") << false;
}

void TestMessageList::attachmentMarkFollowsWhatSaveStores()
{
    QFETCH(QByteArray, part);
    QFETCH(bool, marked);
    // A plain body part comes first, so the part under test is the second; the closing boundary
    // follows it.
    const QByteArray message = "Subject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                               "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n--b\r\n"
                               + part + "--b--\r\n";
    // The record as the scan reads it for a row.
    const CMailRecord record =
        BuildMailRecord(std::string_view(message.constData(), static_cast<std::size_t>(message.size())),
                        GetMessageRowNeeds(), CMailReadOptions{});
    CMessageListModel& model = m_pGrid->GetModel();
    model.AppendRow(record);
    QCOMPARE(model.FindRow(0)->HasAttachment, marked);
    // The column text follows the flag: "Yes" when marked, empty otherwise.
    QCOMPARE(model.index(0, CMessageListModel::kAttachment).data().toString(), marked ? QStringLiteral("Yes") : QString());
}

void TestMessageList::filterHidesRowsAndKeepsTheirIds()
{
    CMessageListModel& model = m_pGrid->GetModel();
    for (const char* pFrom : {"ann@example.org", "Bob@Example.net", "cy@example.org", "bobby@example.org"}) {
        CMailRecord record;
        record.From = QString::fromLatin1(pFrom).toStdU16String();
        model.AppendRow(record);
    }
    QLineEdit* pFilter = m_pGrid->GetHeader()->GetFilterEdit(CMessageListModel::kFrom);
    QCOMPARE(pFilter->placeholderText(), QStringLiteral("<Filter>"));
    // The attachment column has no filter box.
    QVERIFY(m_pGrid->GetHeader()->GetFilterEdit(CMessageListModel::kAttachment) == nullptr);
    pFilter->setText(QStringLiteral("BOB"));
    QCOMPARE(ShownColumn(model, CMessageListModel::kSerialNo), (QStringList{"2", "4"}));
    // View row 1 is record id 3 (serial 4): filtering hides rows without renumbering them.
    QCOMPARE(model.RowIdAt(1), 3);
    // A row added while filtered shows only when it passes.
    CMailRecord record;
    record.From = u"nobody@example.org";
    model.AppendRow(record);
    record.From = u"bob2@example.org";
    model.AppendRow(record);
    QCOMPARE(ShownColumn(model, CMessageListModel::kSerialNo), (QStringList{"2", "4", "6"}));
    pFilter->clear();
    // Clearing the filter brings back all six rows, including the one added while it was hidden.
    QCOMPARE(model.rowCount(), 6);
}

void TestMessageList::newListingClearsFiltersKeepsSortAndCountsHiddenRows()
{
    for (const char* pName : {"a", "b", "c"})
        QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/A/%1.eml").arg(QLatin1String(pName)),
                              MakeTestMessage(QStringLiteral("subject ") + QLatin1String(pName), "f@x.org", "")));
    CFolderTreeItem* pA = FillTree(QStringLiteral("A"));
    // The second click on the same header turns the order to descending.
    m_pGrid->GetHeader()->sectionClicked(CMessageListModel::kSubject);
    m_pGrid->GetHeader()->sectionClicked(CMessageListModel::kSubject);  // descending
    QLineEdit* pFilter = m_pGrid->GetHeader()->GetFilterEdit(CMessageListModel::kSubject);
    // This filter matches only "subject a"; the scan clears it before rows arrive.
    pFilter->setText(QStringLiteral("subject a"));
    // A filter typed before (or while) the rows come in hides some: the total says so.
    Scan(pA);
    QCOMPARE(pFilter->text(), QString());
    // With the filter cleared, no row is hidden, and the total carries no "shown of" part.
    QCOMPARE(LogLines().last(), QStringLiteral("Total number of email items: 3"));
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject),
             (QStringList{"subject c", "subject b", "subject a"}));
    QCOMPARE(m_pGrid->GetHeader()->sortIndicatorSection(), int(CMessageListModel::kSubject));
    QCOMPARE(m_pGrid->GetHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A filter typed while the rows come in: the total counts the hidden ones too.
    pFilter->setText(QStringLiteral("subject b"));
    // Rows are removed and appended directly, with the filter still on, to reproduce rows arriving
    // under a filter.
    m_pGrid->GetModel().RemoveAllRows();
    for (const char* pSubject : {"subject a", "subject b", "subject c"}) {
        CMailRecord record;
        record.Subject = QString::fromLatin1(pSubject).toStdU16String();
        m_pGrid->GetModel().AppendRow(record);
    }
    // The entry carries the record count (3) and the shown count (1); the format adds "1 shown of
    // 3" for this case.
    CLogEntry total = CLogEntry::Make(ELogEntryKind::ScanTotal, {}, m_pGrid->GetRowCount());
    total.Shown = m_pGrid->GetModel().rowCount();
    QCOMPARE(FormatLogLine(total), QStringLiteral("Total number of email items: 1 shown of 3"));
}

void TestMessageList::filterBoxesMoveWithTheirColumns()
{
    for (int i = 0; i < 3; ++i)
        m_pGrid->GetModel().AppendRow(CMailRecord{});
    // At 500 pixels the columns overflow, so the list scrolls sideways, as the next check
    // confirms.
    m_pFrame->resize(500, 500);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    CGridHeader& header = *m_pGrid->GetHeader();
    QLineEdit* pFilter = header.GetFilterEdit(CMessageListModel::kSubject);
    QVERIFY(m_pGrid->horizontalScrollBar()->maximum() > 0);
    m_pGrid->horizontalScrollBar()->setValue(m_pGrid->horizontalScrollBar()->maximum());
    // Processing events lets the header lay out its boxes again after the scroll.
    QCoreApplication::processEvents();
    // The box sits one pixel inside its section's left edge and is two pixels narrower, measured
    // after scrolling, so it follows the scrolled section rather than a fixed place.
    QCOMPARE(pFilter->x(), header.sectionViewportPosition(CMessageListModel::kSubject) + 1);
    QCOMPARE(pFilter->width(), header.sectionSize(CMessageListModel::kSubject) - 2);
}

void TestMessageList::clickAfterSortAndFilterNamesTheRightMessage()
{
    // File i gets subject i, so the charlie message is 2.eml and record id 2.
    const char* const subjects[] = {"delta", "Alpha", "charlie", "Bravo"};
    for (int i = 0; i < 4; ++i)
        QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/%1.eml").arg(i),
                              MakeTestMessage(QString::fromLatin1(subjects[i]), "f@x.org", "")));
    Scan(FillTree());
    m_pFrame->resize(1000, 700);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));

    // A real click 20 pixels into the Subject header sorts ascending, ignoring case.
    QTest::mouseClick(m_pGrid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(m_pGrid->horizontalHeader()->sectionViewportPosition(CMessageListModel::kSubject) + 20, 6));
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject),
             (QStringList{"Alpha", "Bravo", "charlie", "delta"}));
    // Every subject contains an "a" in some case, so this filter hides nothing.
    m_pGrid->GetHeader()->GetFilterEdit(CMessageListModel::kSubject)->setText(QStringLiteral("a"));
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject),
             (QStringList{"Alpha", "Bravo", "charlie", "delta"}));
    // Only "charlie" contains "ar"; "Bravo" has "ra" but not "ar".
    m_pGrid->GetHeader()->GetFilterEdit(CMessageListModel::kSubject)->setText(QStringLiteral("ar"));
    QCOMPARE(ShownColumn(m_pGrid->GetModel(), CMessageListModel::kSubject), (QStringList{"charlie"}));

    // View row 0 now holds record id 2; the click must resolve to that id, not to position 0.
    const QRect cell = m_pGrid->visualRect(m_pGrid->GetModel().index(0, CMessageListModel::kSubject));
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(!m_pFrame->IsBusy());
    QCOMPARE(m_pFrame->GetPreviewRowId(), 2);
    QCOMPARE(m_pFrame->GetOutputWnd()->GetFileViewer()->GetSubject(), QStringLiteral("charlie"));
    QCOMPARE(QString::fromStdString(m_pFrame->GetMessageFilePath(2)), m_strMail + QStringLiteral("/2.eml"));
    QCOMPARE(QStringView(m_pGrid->GetModel().FindRow(2)->SubjectText), QStringLiteral("charlie"));
    QCOMPARE(m_pGrid->selectionModel()->selectedRows().size(), 1);
}

// Walking the rows with the keys previews only the row they rest on, once, and not
// while work runs; a click previews at once.
void TestMessageList::arrowKeysPreviewTheRowTheyRestOn()
{
    for (int i = 0; i < 4; ++i)
        QVERIFY(WriteTestFile(m_strMail + QStringLiteral("/%1.eml").arg(i), MakeTestMessage("s", "f@x.org", "")));
    Scan(FillTree());
    // The rows the window previews, each asked for once its preview starts.
    std::vector<int> previewed;
    // The replaced source only records which row was asked for and loads nothing.
    m_pFrame->SetPreviewRequestSource([&previewed](int nRowId) -> std::optional<CPreviewRequest> {
        previewed.push_back(nRowId);
        return std::nullopt;
    });
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    // Starts from row 0, so two Down presses come to rest on row 2.
    m_pGrid->setCurrentIndex(m_pGrid->GetModel().index(0, CMessageListModel::kSubject));
    QTimer& timer = m_pGrid->GetKeyPreviewTimer();

    QTest::keyClick(m_pGrid, Qt::Key_Down);
    QTest::keyClick(m_pGrid, Qt::Key_Down);
    // Key moves only start the timer. Row 1, passed over, is never previewed, and row 2 is
    // previewed once when the timer fires.
    QVERIFY(timer.isActive());
    QVERIFY(previewed.empty());
    QTRY_VERIFY(!timer.isActive());
    QCOMPARE(previewed, (std::vector<int>{2}));
    QTRY_VERIFY(!m_pFrame->IsBusy());

    m_pFrame->GetRunGuard().SetProcessRunning(1);
    // With the flag set, the timer still runs out, but nothing is previewed and no refusal box is
    // shown.
    QTest::keyClick(m_pGrid, Qt::Key_Up);
    QTRY_VERIFY(!timer.isActive());
    QCOMPARE(previewed.size(), std::size_t{1});
    QVERIFY(m_Boxes.m_Shown.size() == 1);  // the listing's total only: no refusal box
    m_pFrame->GetRunGuard().SetProcessRunning(0);

    // A click after a key move previews its row, and the key's wait is dropped.
    QTest::keyClick(m_pGrid, Qt::Key_Down);
    const QRect cell = m_pGrid->visualRect(m_pGrid->GetModel().index(3, CMessageListModel::kSubject));
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, cell.center());
    // The click stops the pending timer and previews row 3 at once, so row 2 is not asked for a
    // second time.
    QVERIFY(!timer.isActive());
    QCOMPARE(previewed, (std::vector<int>{2, 3}));
    QTRY_VERIFY(!m_pFrame->IsBusy());
}

// Rows a scan adds below the last row shown change the scroll bar only; scrolled
// to, they show as any row does. Rows added where they show, and a sort, repaint.
void TestMessageList::rowsAddedOutOfSightRepaintNothingAndCanBeReached()
{
    // A grid of its own, without a frame, so the only paints counted are those that rows and
    // sorting cause.
    COrvaneGridCtrl grid;
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    int nPaints = 0;
    CEventCounter paints(grid.viewport(), QEvent::Paint, nPaints);
    CMessageListModel& model = grid.GetModel();
    const auto addRows = [&](int nCount) {
        for (int i = 0; i < nCount; ++i) {
            CMailRecord record;
            // Numbering by the current count keeps subjects running on across calls: the 563rd row
            // is "row 563".
            record.Subject = QStringLiteral("row %1").arg(model.GetRowCount() + 1).toStdU16String();
            model.AppendRow(record);
        }
        QTest::qWait(20);  // the view's delayed layout and the paint that follows
    };
    addRows(3);
    // The first three rows land in view and cause a paint.
    QVERIFY(nPaints > 0);
    addRows(60);
    QVERIFY(grid.rowAt(grid.viewport()->height() - 1) >= 0);  // the viewport is full

    nPaints = 0;
    const int nMaximumBefore = grid.verticalScrollBar()->maximum();
    // All 500 rows land below the full viewport. No paint is expected, only a longer scroll range.
    addRows(500);
    QCOMPARE(nPaints, 0);
    QVERIFY(grid.verticalScrollBar()->maximum() > nMaximumBefore);

    // Scrolling to the bottom paints. The last row, 3 + 60 + 500 = 563, must then be visible and
    // hit by a click at its centre.
    grid.scrollToBottom();
    QTest::qWait(20);
    QVERIFY(nPaints > 0);
    const QModelIndex last = model.index(model.rowCount() - 1, CMessageListModel::kSubject);
    QVERIFY(grid.viewport()->rect().contains(grid.visualRect(last).center()));
    QCOMPARE(grid.indexAt(grid.visualRect(last).center()), last);
    QCOMPARE(last.data().toString(), QStringLiteral("row 563"));

    nPaints = 0;
    // A sort reorders the rows in view, so it must repaint even though no row was added.
    model.SortByColumn(CMessageListModel::kSerialNo, Qt::DescendingOrder);
    QTest::qWait(20);
    QVERIFY(nPaints > 0);
}

ORVANE_APP_TEST_MAIN(TestMessageList)
#include "message_list_test.moc"
