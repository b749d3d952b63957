/*
 * Supplies what the desktop benchmarks share: an application object set up for unattended runs, a
 * timed run of a separate program, a timer that records the longest stall of the event loop, and
 * printing of each run with medians at the end. CBenchWindow must be constructed before any other
 * Qt object, because ChoosePlatform sets the test paths and the platform inside its member
 * initializer, before the application object exists. CEventLoopProbe and CSideBySideRuns both fold
 * their samples through LongerBlock, so each run's worst block also feeds the longest block over
 * all runs.
 */
#include "window_bench_support.h"

#include "child_argv.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

EMessageResult CSilentBoxes::Show(QWidget*, const CMessageBoxRequest&)
{
    return EMessageResult::Ok;
}

namespace {

// Runs before the application object is made, which reads the platform's name once.
int& ChoosePlatform(int& argc)
{
    QStandardPaths::setTestModeEnabled(true);
    // An explicit QT_QPA_PLATFORM or an X display is left alone; offscreen is chosen only when
    // neither is set, so a headless machine can still create widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc is passed through unchanged; the function exists to run these steps inside the
    // initializer list, ahead of COrvaneTarnwickApp.
    return argc;
}

double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Only the calling thread's CPU time counts, not time spent waiting; e.g. 2 s and 500000 ns
    // give 2000.5 ms.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

CBenchWindow::CBenchWindow(int& argc, char** argv)
    : m_pApp(std::make_unique<COrvaneTarnwickApp>(ChoosePlatform(argc), argv))
{
    // The application's own boxes are silenced here; the frame gets a separate CSilentBoxes in
    // Show.
    m_pApp->SetMessageBoxService(std::make_unique<CSilentBoxes>());
}

// The window goes before the application object: no widget may outlive it.
CBenchWindow::~CBenchWindow() = default;

bool CBenchWindow::Show(const QSize& size)
{
    // m_tempFolder is declared after m_pApp, so the folder already exists when the frame is handed
    // its path.
    m_pFrame = std::make_unique<CMainFrame>(std::make_unique<CSilentBoxes>(), m_tempFolder.path());
    if (!m_pFrame->Create())
        return false;
    m_pFrame->resize(size);
    m_pFrame->show();
    return true;
}

int ReadRunCount(int argc, char** argv, int nAt)
{
    // Both the flag and a value after it are needed. atoi gives 0 for a non-number and max raises
    // that to 1: "--runs x" gives 1 run, "--runs 5" gives 5.
    if (argc >= nAt + 2 && std::string(argv[nAt]) == "--runs")
        return std::max(1, std::atoi(argv[nAt + 1]));
    return 3;
}

double RunProgramSeconds(const std::string& strProgram, const std::vector<std::string>& args)
{
    const CChildArgv argv(strProgram, args);
    // Spawned rather than forked: a fork would leave every page of this process
    // copy-on-write, and the window's next run would pay a fault for each page it
    // writes, which the program never does when a user runs it.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The timer starts before posix_spawn, so process start-up is part of the measured time.
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int nError = ::posix_spawn(&pid, argv.GetProgram(), &actions, nullptr, argv.Get(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // A failed start ends the whole benchmark instead of returning a time.
    if (nError != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", strProgram.c_str(), std::strerror(nError));
        std::exit(1);
    }
    int nStatus = 0;
    // waitpid is retried when a signal interrupts it, so the time is read only after the child has
    // ended.
    while (::waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    // A crash or non-zero exit is only reported. The first argument names the run when there is
    // one.
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", args.empty() ? strProgram.c_str() : args.front().c_str(),
                     WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

CEventLoopBlock LongerBlock(const CEventLoopBlock& a, const CEventLoopBlock& b)
{
    // A tie keeps a: two 5.0 ms blocks return a.
    return b.LongestMs > a.LongestMs ? b : a;
}

CEventLoopProbe::CEventLoopProbe()
{
    // A precise 1 ms interval means a late tick reflects a busy loop rather than coarse timer
    // slack.
    m_timerTick.setTimerType(Qt::PreciseTimer);
    m_timerTick.setInterval(1);
    // The timer is also the connection's context object, so the connection ends with the timer.
    QObject::connect(&m_timerTick, &QTimer::timeout, &m_timerTick, [this] { OnTick(); });
}

void CEventLoopProbe::Start()
{
    m_longest = {};
    // The CPU baseline and the wall-clock gap start together, so the first tick measures both over
    // the same interval.
    m_dCpuAtTickMs = ThreadCpuMs();
    m_timerSinceTick.start();
    m_timerTick.start();
}

void CEventLoopProbe::Stop()
{
    // Only the ticks stop; m_longest keeps the result for GetLongestBlock until the next Start.
    m_timerTick.stop();
}

void CEventLoopProbe::OnTick()
{
    // The gap is the wall time since the previous tick or Start. With a 1 ms interval, a 40 ms gap
    // means the loop was held for about 39 ms longer than it should have been. The CPU difference
    // tells how much of that time this thread spent computing.
    const double dGapMs = static_cast<double>(m_timerSinceTick.nsecsElapsed()) / 1e6;
    const double dCpuMs = ThreadCpuMs();
    m_longest = LongerBlock(m_longest, CEventLoopBlock{dGapMs, dCpuMs - m_dCpuAtTickMs});
    m_dCpuAtTickMs = dCpuMs;
    // The restart comes after the CPU reading, so the next gap and the next CPU difference cover
    // the same span.
    m_timerSinceTick.restart();
}

void CSideBySideRuns::Add(double dCliSeconds, double dWindowSeconds, const std::string& strWindowResult,
                          const CEventLoopBlock& block)
{
    m_vCliSeconds.push_back(dCliSeconds);
    m_vWindowSeconds.push_back(dWindowSeconds);
    m_longest = LongerBlock(m_longest, block);
    // The run number counts from 1, since it is taken after the push.
    std::printf("run %zu: %s %.3f s, window %.3f s (%s), longest event-loop block %.1f ms "
                "(window thread on the CPU %.1f ms of it)\n",
                m_vCliSeconds.size(), m_pszCommand, dCliSeconds, dWindowSeconds, strWindowResult.c_str(),
                block.LongestMs, block.CpuMs);
    // Runs take minutes; whoever watches a pipe sees each as it ends.
    std::fflush(stdout);
}

void CSideBySideRuns::PrintMedians() const
{
    const double dCli = Median(m_vCliSeconds);
    const double dWindow = Median(m_vWindowSeconds);
    // The ratio is window over command line: 2.4 s against 1.2 s prints 2.00.
    std::printf("median: %s %.3f s, window %.3f s, ratio %.2f; longest block over all runs %.1f ms "
                "(window thread on the CPU %.1f ms of it)\n",
                m_pszCommand, dCli, dWindow, dWindow / dCli, m_longest.LongestMs, m_longest.CpuMs);
}

double Median(std::vector<double> values)
{
    // The vector is sorted as a copy, so the caller's order is kept. size/2 picks index 2 of 4
    // values (the upper middle) and index 1 of 3.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
