// orvane-bench-conversion: how fast the desktop program converts a folder tree into a
// new database, against "orvane-eml2nsf-cli convert" on the same tree, and how long
// the window's event loop is held up meanwhile. Prints figures; it checks nothing.
//
//   orvane-bench-conversion SOURCE CLI_PROGRAM SCRATCH [--runs N]
//
// Each run converts SOURCE (every folder checked) once with
// "CLI_PROGRAM convert SOURCE --new DIR" (output to /dev/null) and once in the window,
// as a user does it: Save, the output options dialog answered with a new database in a
// folder of SCRATCH, until the conversion worker has ended. Meanwhile a 1 ms timer on
// the window's thread measures the longest time the event loop did not get to run.
// Runs alternate, so both see the same page cache; each database is removed after its run.

#include "file_view.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"
#include "save_rec_data_dlg.h"
#include "window_bench_support.h"

#include "foldertree/folder_tree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct CWindowRun {
    double Seconds = 0;
    CEventLoopBlock Block;
    std::size_t LogLines = 0;
};

CWindowRun RunWindowConvert(CMainFrame& frame, const QString& strOut)
{
    CWindowRun run;
    const std::size_t nLinesBefore = frame.GetOutputWnd()->GetLogList()->GetLog().GetEntries().size();
    CEventLoopProbe probe;
    // The output options dialog, answered as a user does once it is up.
    QTimer::singleShot(0, [strOut] {
        auto* pDialog = qobject_cast<COrvaneSaveRecDataDlg*>(QApplication::activeModalWidget());
        if (pDialog == nullptr) {
            std::fprintf(stderr, "the output options dialog did not show\n");
            std::exit(1);
        }
        pDialog->GetDestinationEdit()->setText(strOut);
        pDialog->GetOkButton()->click();
    });
    QElapsedTimer timer;
    timer.start();
    frame.OnCommand(ID_RIBBON_SAVE);
    // From here on the dialog is closed and the worker runs.
    probe.Start();
    while (frame.GetRunGuard().GetWorkers().IsWorkerAlive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    probe.Stop();
    run.Block = probe.GetLongestBlock();
    run.LogLines = frame.GetOutputWnd()->GetLogList()->GetLog().GetEntries().size() - nLinesBefore;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: orvane-bench-conversion SOURCE CLI_PROGRAM SCRATCH [--runs N]\n");
        return 2;
    }
    const std::string strSource = argv[1];
    const std::string strCli = argv[2];
    const QString strScratch = QString::fromLocal8Bit(argv[3]);
    const int nRuns = ReadRunCount(argc, argv, 4);
    CBenchWindow window(argc, argv);
    if (!window.Show())
        return 1;
    CMainFrame& frame = window.GetFrame();
    CFolderTree& tree = frame.GetFileView()->GetFolderTree();
    tree.SetItemCheck(frame.GetFileView()->FillFolderTree(strSource), true);
    QCoreApplication::processEvents();

    CSideBySideRuns runs("convert");
    for (int i = 0; i < nRuns; ++i) {
        const QString strCliOut = strScratch + QStringLiteral("/cli");
        const QString strWindowOut = strScratch + QStringLiteral("/window");
        QDir().mkpath(strCliOut);
        QDir().mkpath(strWindowOut);
        const double dCli = RunProgramSeconds(strCli, {"convert", strSource, "--new", strCliOut.toStdString()});
        QDir(strCliOut).removeRecursively();
        const CWindowRun run = RunWindowConvert(frame, strWindowOut);
        QDir(strWindowOut).removeRecursively();
        runs.Add(dCli, run.Seconds, std::to_string(run.LogLines) + " log lines", run.Block);
    }
    runs.PrintMedians();
    return 0;
}
