// orvane-bench-listing: how fast the desktop program lists a folder, against the
// command line's list of the same folder, and how the message grid copes with
// 100,000 rows. Prints figures; it checks nothing.
//
//   orvane-bench-listing FOLDER CLI_PROGRAM [--runs N]
//
// FOLDER holds the messages directly (one folder). Each run lists it once with
// "CLI_PROGRAM list FOLDER" (output to /dev/null) and once in the window (a click
// on the folder's tree item until the scan worker has ended). Meanwhile a 1 ms
// timer on the window's thread measures the longest time the event loop did not
// get to run. Runs alternate, so both see the same page cache. Each run also shows
// the processor time and the page faults of both sides: the command line's process
// against this one (the window's threads and its workers) while the window lists.

#include "file_view.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "orvane_tarnwick_app.h"
#include "orvane_web_browser.h"
#include "window_bench_support.h"

#include "foldertree/folder_tree.h"
#include "mail/mail_date.h"
#include "mail/mail_record.h"

#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct CUsage {
    double CpuSeconds = 0;
    long PageFaults = 0;  // minor ones: memory the process touches for the first time
};

// What the calling process (RUSAGE_SELF) or its ended children (RUSAGE_CHILDREN) used so far.
CUsage ReadUsage(int nWho)
{
    rusage usage{};
    ::getrusage(nWho, &usage);
    const auto toSeconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime), usage.ru_minflt};
}

CUsage UsageSince(const CUsage& before, int nWho)
{
    const CUsage now = ReadUsage(nWho);
    return {now.CpuSeconds - before.CpuSeconds, now.PageFaults - before.PageFaults};
}

struct CWindowRun {
    double Seconds = 0;
    CEventLoopBlock Block;
    std::int64_t Rows = 0;
};

CWindowRun RunWindowList(CMainFrame& frame, CFolderTreeItem* pItem)
{
    CWindowRun run;
    CEventLoopProbe probe;
    QElapsedTimer timer;
    timer.start();
    probe.Start();
    frame.OnFolderActivated(pItem);
    // Busy until the listing's last row and its box have reached the window.
    while (frame.IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    probe.Stop();
    run.Block = probe.GetLongestBlock();
    run.Rows = frame.GetView()->GetGrid()->GetRowCount();
    return run;
}

template <typename Fn>
double TimeMs(Fn&& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    QCoreApplication::processEvents();  // the repaint that follows
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BenchGrid(std::int64_t nRows)
{
    COrvaneGridCtrl grid;
    grid.resize(1200, 700);
    grid.show();
    QCoreApplication::processEvents();
    std::vector<CMessageRow> rows;
    rows.reserve(static_cast<std::size_t>(nRows));
    CMessageTextStore::CWriter writer;
    const char* const words[] = {"report", "Meeting", "invoice", "Holiday", "budget", "Review", "lunch", "Status"};
    for (std::int64_t i = 0; i < nRows; ++i) {
        CMailRecord record;
        const auto n = static_cast<std::size_t>(i * 2654435761u);
        record.Subject = QStringLiteral("%1 %2 %3").arg(QLatin1String(words[n % 8])).arg(n % 9973).arg(QLatin1String(words[(n >> 8) % 8])).toStdU16String();
        record.From = QStringLiteral("user%1@example.org").arg(n % 5003).toStdU16String();
        record.To = QStringLiteral("team%1@example.org").arg(n % 101).toStdU16String();
        record.Date = (n % 50 == 0) ? u"someday" : QStringLiteral("%1 Mar 2016 %2:%3:00 +0100").arg(1 + n % 28).arg(n % 24).arg(n % 60).toStdU16String();
        record.HasAttachment = n % 3 == 0;
        record.PostedDate = ParseMailDate(*record.Date);
        CMessageRow row = MakeMessageRow(grid.GetModel().GetTextStore(), writer, record, {});
        row.SerialNo = i + 1;
        rows.push_back(row);
    }
    const double dAppend = TimeMs([&] {
        for (CMessageRow& row : rows)
            grid.AppendRow(row);
    });
    std::printf("grid of %lld rows: append all %.1f ms\n", static_cast<long long>(nRows), dAppend);
    for (const auto& [nColumn, pName] : {std::pair{CMessageListModel::kSubject, "Subject"},
                                        std::pair{CMessageListModel::kDateTime, "Date/Time"},
                                        std::pair{CMessageListModel::kSerialNo, "S.No."},
                                        std::pair{CMessageListModel::kFrom, "From"}}) {
        const double dSort = TimeMs([&] { grid.GetModel().SortByColumn(nColumn, Qt::AscendingOrder); });
        std::printf("  sort by %-9s %.1f ms\n", pName, dSort);
    }
    QLineEdit* pFilter = grid.GetHeader()->GetFilterEdit(CMessageListModel::kSubject);
    const double dFilter = TimeMs([&] { pFilter->setText(QStringLiteral("meeting 1")); });
    std::printf("  filter Subject \"meeting 1\" (%d rows shown) %.1f ms\n", grid.GetModel().rowCount(), dFilter);
    const double dUnfilter = TimeMs([&] { pFilter->clear(); });
    std::printf("  clear the filter %.1f ms\n", dUnfilter);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvane-bench-listing FOLDER CLI_PROGRAM [--runs N]\n");
        return 2;
    }
    const std::string strFolder = argv[1];
    const std::string strCli = argv[2];
    const int nRuns = ReadRunCount(argc, argv, 3);
    CBenchWindow window(argc, argv);
    if (!window.Show())
        return 1;
    CMainFrame& frame = window.GetFrame();
    CFolderTreeItem* pItem = frame.GetFileView()->FillFolderTree(strFolder);
    // As the program does at start: the preview engine starts before any listing.
    COrvaneWebBrowser* pBrowser = frame.GetOutputWnd()->GetFileViewer()->GetBrowser();
    QEventLoop started;
    QObject::connect(pBrowser, &QWebEngineView::loadFinished, &started, &QEventLoop::quit);
    QTimer::singleShot(30000, &started, &QEventLoop::quit);
    pBrowser->ShowBlankPage();
    started.exec();

    CSideBySideRuns runs("list");
    for (int i = 0; i < nRuns; ++i) {
        const CUsage cliBefore = ReadUsage(RUSAGE_CHILDREN);
        const double dCli = RunProgramSeconds(strCli, {"list", strFolder});
        const CUsage cli = UsageSince(cliBefore, RUSAGE_CHILDREN);
        const CUsage windowBefore = ReadUsage(RUSAGE_SELF);
        const CWindowRun run = RunWindowList(frame, pItem);
        const CUsage window = UsageSince(windowBefore, RUSAGE_SELF);
        std::printf("  on the CPU: list %.3f s, window %.3f s; page faults: list %ld, window %ld\n", cli.CpuSeconds,
                    window.CpuSeconds, cli.PageFaults, window.PageFaults);
        runs.Add(dCli, run.Seconds, std::to_string(run.Rows) + " rows", run.Block);
    }
    runs.PrintMedians();
    BenchGrid(100000);
    return 0;
}
