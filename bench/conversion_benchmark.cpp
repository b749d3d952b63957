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
#include "message_box_service.h"
#include "orvane_tarnwick_app.h"
#include "save_rec_data_dlg.h"

#include "foldertree/folder_tree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

class CSilentBoxes : public CMessageBoxService {
public:
    EMessageResult Show(QWidget*, const CMessageBoxRequest&) override { return EMessageResult::Ok; }
};

double RunCliConvert(const std::string& strProgram, const std::string& strSource, const std::string& strOut)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nNull = ::open("/dev/null", O_WRONLY);
        ::dup2(nNull, 1);
        ::dup2(nNull, 2);
        ::execl(strProgram.c_str(), strProgram.c_str(), "convert", strSource.c_str(), "--new", strOut.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        std::fprintf(stderr, "convert failed (status %d)\n", WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct CWindowRun {
    double dSeconds = 0;
    double dLongestBlockMs = 0;
    double dCpuInLongestMs = 0;  // the window thread's own CPU time within that gap
    std::size_t nLogLines = 0;
};

CWindowRun RunWindowConvert(CMainFrame& frame, const QString& strOut)
{
    CWindowRun run;
    const std::size_t nLinesBefore = frame.m_pLogList->GetLog().GetEntries().size();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    double dCpuAtTick = ThreadCpuMs();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double dGap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
        const double dCpu = ThreadCpuMs();
        if (dGap > run.dLongestBlockMs) {
            run.dLongestBlockMs = dGap;
            run.dCpuInLongestMs = dCpu - dCpuAtTick;
        }
        dCpuAtTick = dCpu;
        sinceTick.restart();
    });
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
    sinceTick.start();
    ticker.start();
    while (frame.GetWorkers().IsWorkerAlive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.dSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    ticker.stop();
    run.nLogLines = frame.m_pLogList->GetLog().GetEntries().size() - nLinesBefore;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    int nRuns = 3;
    if (argc >= 6 && std::string(argv[4]) == "--runs")
        nRuns = std::max(1, std::atoi(argv[5]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    COrvaneTarnwickApp app(argc, argv);
    const QTemporaryDir workspace;
    app.TempFolderPath = workspace.path();
    app.SetMessageBoxService(std::make_unique<CSilentBoxes>());
    CMainFrame frame(std::make_unique<CSilentBoxes>());
    if (!frame.Create())
        return 1;
    frame.resize(1280, 800);
    frame.show();
    CFolderTree& tree = frame.GetFileView()->GetFolderTree();
    tree.SetItemCheck(frame.GetFileView()->FillFolderTree(strSource), true);
    QCoreApplication::processEvents();

    std::vector<double> cli;
    std::vector<double> window;
    double dLongestBlock = 0;
    double dLongestBlockCpu = 0;
    for (int i = 0; i < nRuns; ++i) {
        const QString strCliOut = strScratch + QStringLiteral("/cli");
        const QString strWindowOut = strScratch + QStringLiteral("/window");
        QDir().mkpath(strCliOut);
        QDir().mkpath(strWindowOut);
        cli.push_back(RunCliConvert(strCli, strSource, strCliOut.toStdString()));
        QDir(strCliOut).removeRecursively();
        const CWindowRun run = RunWindowConvert(frame, strWindowOut);
        QDir(strWindowOut).removeRecursively();
        window.push_back(run.dSeconds);
        if (run.dLongestBlockMs > dLongestBlock) {
            dLongestBlock = run.dLongestBlockMs;
            dLongestBlockCpu = run.dCpuInLongestMs;
        }
        std::printf("run %d: convert %.3f s, window %.3f s (%zu log lines), longest event-loop block %.1f ms "
                    "(window thread on the CPU %.1f ms of it)\n",
                    i + 1, cli.back(), window.back(), run.nLogLines, run.dLongestBlockMs, run.dCpuInLongestMs);
        std::fflush(stdout);
    }
    std::printf("median: convert %.3f s, window %.3f s, ratio %.2f; longest block over all runs %.1f ms "
                "(window thread on the CPU %.1f ms of it)\n",
                Median(cli), Median(window), Median(window) / Median(cli), dLongestBlock, dLongestBlockCpu);
    return 0;
}
