// orvane-bench-search: how fast the desktop program searches a folder, against the
// command line's list and search of the same folder, and how long the window's event
// loop is held up meanwhile. Prints figures; it checks nothing.
//
//   orvane-bench-search FOLDER CLI_PROGRAM [--runs N]
//
// FOLDER holds the messages directly (one folder). Each run times, in turn:
// "CLI_PROGRAM list FOLDER", "CLI_PROGRAM search FOLDER TEXT", and the window's
// Search command with the same text (the dialog answered at once, until the search's
// worker has ended), for two texts: one found nowhere (every message is searched to
// its end, no hit reaches the list) and one found in nearly every From (every
// message becomes a row of the list). A 1 ms timer on the window's thread measures
// the longest time the event loop did not get to run.

#include "file_view.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_grid_ctrl.h"
#include "orvane_tarnwick_view.h"
#include "output_wnd.h"
#include "search_dlg.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct CWindowRun {
    double Seconds = 0;
    CEventLoopBlock Block;
    std::int64_t Rows = 0;
    QString Total;  // the search's last log line
};

CWindowRun RunWindowSearch(CMainFrame& frame, const QString& strText)
{
    CWindowRun run;
    CEventLoopProbe probe;
    QTimer::singleShot(0, &frame, [strText] {
        auto* pDialog = qobject_cast<CSearchDlg*>(QApplication::activeModalWidget());
        if (pDialog == nullptr)
            return;
        pDialog->GetTextEdit()->setText(strText);
        pDialog->GetAllFoldersButton()->setChecked(true);
        pDialog->GetButtons()->button(QDialogButtonBox::Ok)->click();
    });
    QElapsedTimer timer;
    timer.start();
    probe.Start();
    frame.OnCommand(ID_RIBBON_SEARCH);
    // Busy until the search's last hit and its box have reached the window.
    while (frame.IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    probe.Stop();
    run.Block = probe.GetLongestBlock();
    run.Rows = frame.GetView()->GetGrid()->GetRowCount();
    const std::vector<QString> lines = frame.GetOutputWnd()->GetLogList()->GetLog().GetLines();
    run.Total = lines.empty() ? QString() : lines.back();
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvane-bench-search FOLDER CLI_PROGRAM [--runs N]\n");
        return 2;
    }
    const std::string strFolder = argv[1];
    const std::string strCli = argv[2];
    const int nRuns = ReadRunCount(argc, argv, 3);
    CBenchWindow window(argc, argv);
    if (!window.Show())
        return 1;
    CMainFrame& frame = window.GetFrame();
    frame.GetFileView()->FillFolderTree(strFolder);

    for (const char* pszText : {"zqxjv", "example"}) {
        std::printf("== text \"%s\"\n", pszText);
        CSideBySideRuns runs("list");
        std::vector<double> vCliSearch;
        for (int i = 0; i < nRuns; ++i) {
            const double dList = RunProgramSeconds(strCli, {"list", strFolder});
            const double dSearch = RunProgramSeconds(strCli, {"search", strFolder, pszText});
            vCliSearch.push_back(dSearch);
            const CWindowRun run = RunWindowSearch(frame, QString::fromLatin1(pszText));
            std::printf("  command line's search %.3f s; window: %s\n", dSearch, qPrintable(run.Total));
            runs.Add(dList, run.Seconds, std::to_string(run.Rows) + " hits", run.Block);
        }
        runs.PrintMedians();
        std::printf("median command line's search %.3f s\n", Median(vCliSearch));
    }
    return 0;
}
