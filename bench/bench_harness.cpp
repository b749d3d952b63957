/*
 * Supports the benchmark programs around Google Benchmark. It puts default flags in front of the
 * user's, records the seconds of each repetition's pass by benchmark name so that medians can be
 * taken, and measures peak memory by running this executable again as a child. The child prints a
 * tagged VmHWM line on stdout through ReportOwnPeakRss; the parent reads the pipe to its end,
 * reaps the child with wait4 to get ru_maxrss, and parses the last tag it saw. The printing
 * helpers turn these medians and peaks into report lines.
 */
#include "bench_harness.h"

#include "child_argv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, handed unchanged to the spawned child.
extern char** environ;

CBenchArguments::CBenchArguments(int argc, char** argv)
{
    // argv[0] comes first, then the defaults, and the user's arguments last.
    m_strings.emplace_back(argc > 0 ? argv[0] : "bench");
    m_strings.emplace_back("--benchmark_repetitions=3");
    m_strings.emplace_back("--benchmark_enable_random_interleaving=true");
    m_strings.emplace_back("--benchmark_report_aggregates_only=false");
    for (int i = 1; i < argc; ++i)
        m_strings.emplace_back(argv[i]);
    // Pointers are taken only after every string is in place, because growing m_strings may move
    // the strings (short ones keep their characters inside the object), which would leave earlier
    // pointers dangling.
    for (std::string& str : m_strings)
        m_pointers.push_back(str.data());
    // An argv list ends in a null pointer; m_nCount does not count it.
    m_pointers.push_back(nullptr);
    m_nCount = static_cast<int>(m_strings.size());
}

void CPassReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregate rows and failed or empty runs are skipped, so each vector holds one entry per
        // successful repetition.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        const auto nIterations = static_cast<double>(run.iterations);
        // With one iteration per run, as RegisterCorpusPass sets, this is the time of one pass.
        m_wallSeconds[run.run_name.function_name].push_back(run.real_accumulated_time / nIterations);
        m_cpuSeconds[run.run_name.function_name].push_back(run.cpu_accumulated_time / nIterations);
    }
}

double CPassReporter::Median(const CSeconds& seconds, const std::string& strName)
{
    const auto it = seconds.find(strName);
    if (it == seconds.end() || it->second.empty())
        return 0.0;
    // A copy is sorted, so the stored order is kept. Example: {3, 1, 2} gives 2, and {4, 1, 3, 2}
    // sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5.
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    const size_t nMiddle = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[nMiddle] : (sorted[nMiddle - 1] + sorted[nMiddle]) / 2.0;
}

int CPassReporter::RepetitionCount(const std::string& strName) const
{
    const auto it = m_wallSeconds.find(strName);
    return it == m_wallSeconds.end() ? 0 : static_cast<int>(it->second.size());
}

namespace {

constexpr const char* kPeakRssTag = "orvane-bench-peak-rss-kib ";

// One line of a /proc file that starts with key, without the key; empty when absent.
std::string ProcValue(const char* pszFile, const std::string& key)
{
    std::ifstream in(pszFile);
    std::string strLine;
    while (std::getline(in, strLine)) {
        // The key must match at the start of a line, and the first matching line wins. Spaces,
        // tabs and colons after the key are skipped, so "VmHWM:  12345 kB" gives "12345 kB".
        if (strLine.compare(0, key.size(), key) == 0) {
            const size_t nStart = strLine.find_first_not_of(" \t:", key.size());
            return nStart == std::string::npos ? std::string() : strLine.substr(nStart);
        }
    }
    return {};
}

// Closes the held descriptor when it goes out of scope, so each early return below releases the
// pipe ends.
struct CFdCloser {
    int fd = -1;
    ~CFdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

CPeakRss RunSelfForPeakRss(const std::vector<std::string>& args)
{
    CPeakRss result;
    char szSelf[4096];
    // readlink does not terminate its result, so one byte is kept for the terminator. A failed or
    // empty result returns the -1 defaults.
    const ssize_t nLength = ::readlink("/proc/self/exe", szSelf, sizeof szSelf - 1);
    if (nLength <= 0)
        return result;
    szSelf[nLength] = '\0';

    const CChildArgv argv(szSelf, args);

    int pipeFds[2];
    // Both ends close on exec. The dup2 onto stdout in the child makes a copy without that flag,
    // so the child keeps only its stdout copy of the write end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    CFdCloser readEnd{pipeFds[0]};
    CFdCloser writeEnd{pipeFds[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
    pid_t pid = 0;
    const int nSpawn = ::posix_spawn(&pid, argv.GetProgram(), &actions, nullptr, argv.Get(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawn != 0)
        return result;
    ::close(writeEnd.fd);
    // Setting -1 stops CFdCloser from closing it a second time. With the parent's write end gone,
    // the read loop below sees end of file once the child has exited.
    writeEnd.fd = -1;

    std::string strOutput;
    char buffer[4096];
    // The pipe is drained before waiting, so a child that writes more than the pipe holds is never
    // left blocked while the parent sits in wait4.
    for (;;) {
        const ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        strOutput.append(buffer, static_cast<size_t>(n));
    }
    int nStatus = 0;
    struct rusage usage {};
    // wait4 reaps the child and fills usage with its resource counts; only EINTR is retried.
    while (::wait4(pid, &nStatus, 0, &usage) < 0) {
        if (errno != EINTR)
            return result;
    }
    const size_t nTag = strOutput.rfind(kPeakRssTag);
    // A failed exit or a missing tag leaves both values at -1, even when wait4 did fill usage.
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0 || nTag == std::string::npos)
        return result;
    result.nMaxRssKiB = usage.ru_maxrss;
    result.nHighWaterKiB = std::strtoll(strOutput.c_str() + nTag + std::strlen(kPeakRssTag), nullptr, 10);
    return result;
}

int ReportOwnPeakRss()
{
    // "VmHWM:     12345 kB"
    const std::string strValue = ProcValue("/proc/self/status", "VmHWM");
    // With no VmHWM line, nothing is printed and 1 is returned.
    if (strValue.empty())
        return 1;
    // strtoll stops at the space before "kB", so "12345 kB" is printed after the tag as 12345.
    std::printf("%s%lld\n", kPeakRssTag, std::strtoll(strValue.c_str(), nullptr, 10));
    // The flush result is checked because the parent sees the value only once it has reached the
    // pipe.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void PrintPeakMemory(const char* pszWork, int64_t nLargestBytes, int64_t nTotalBytes, const std::vector<CSidePeak>& peaks)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    const double nLargestMiB = static_cast<double>(nLargestBytes) / kMiB;
    std::printf("Peak memory %s the whole corpus, each side in a child process of its own; largest message %.2f MiB, corpus %.1f MiB:\n",
                pszWork, nLargestMiB, static_cast<double>(nTotalBytes) / kMiB);
    for (const CSidePeak& side : peaks) {
        if (side.peak.nHighWaterKiB < 0) {
            std::printf("  %-13s not measured\n", side.pszLabel);
            continue;
        }
        std::printf("  %-13s ru_maxrss %7.1f MiB, VmHWM %7.1f MiB", side.pszLabel, static_cast<double>(side.peak.nMaxRssKiB) / 1024.0,
                    static_cast<double>(side.peak.nHighWaterKiB) / 1024.0);
        const CPeakRss& baseline = peaks.front().peak;
        // The baseline gets no difference line. Example: a baseline of 20480 KiB and a side of
        // 30720 KiB give 10.0 MiB above; with a 2 MiB largest message that is 5.00 x.
        if (&side != &peaks.front() && baseline.nHighWaterKiB >= 0) {
            const double nAboveMiB = static_cast<double>(side.peak.nHighWaterKiB - baseline.nHighWaterKiB) / 1024.0;
            std::printf(", %.1f MiB above %s = %.2f x the largest message", nAboveMiB, peaks.front().pszLabel, nAboveMiB / nLargestMiB);
        }
        std::printf("\n");
    }
    // The guard covers an empty list, where the loop printed nothing and front() must not be read.
    std::printf("  (%s: the same child with the file list, doing none of the work)\n", peaks.empty() ? "" : peaks.front().pszLabel);
}

void PrintRates(const CPassReporter& reporter, const std::vector<CSideLabel>& sides, int64_t nItems, int64_t nBytes, const char* pszUnit)
{
    for (const CSideLabel& side : sides) {
        const double nWall = reporter.MedianWallSeconds(side.pszName);
        const double nCpu = reporter.MedianCpuSeconds(side.pszName);
        // A median of 0 means no successful repetition, so no rate is ever divided by zero.
        if (nWall <= 0.0 || nCpu <= 0.0) {
            std::printf("  %-13s not measured\n", side.pszLabel);
            continue;
        }
        // MB/s is decimal here. Example: 20000 items and 500e6 bytes in 2.5 s give 8000 items/s
        // and 200.0 MB/s.
        std::printf("  %-13s %8.0f %s/s %7.1f MB/s by wall clock (%.2f s per pass); %8.0f %s/s %7.1f MB/s by CPU time\n", side.pszLabel,
                    static_cast<double>(nItems) / nWall, pszUnit, static_cast<double>(nBytes) / nWall / 1e6, nWall,
                    static_cast<double>(nItems) / nCpu, pszUnit, static_cast<double>(nBytes) / nCpu / 1e6);
    }
}

bool RateRatios(const CPassReporter& reporter, const char* pszA, const char* pszB, double& nWall, double& nCpu)
{
    const double nWallA = reporter.MedianWallSeconds(pszA), nWallB = reporter.MedianWallSeconds(pszB);
    const double nCpuA = reporter.MedianCpuSeconds(pszA), nCpuB = reporter.MedianCpuSeconds(pszB);
    if (nWallA <= 0.0 || nWallB <= 0.0 || nCpuA <= 0.0 || nCpuB <= 0.0)
        return false;
    // A rate is the inverse of its seconds, so rate A / rate B equals seconds B / seconds A.
    // Example: A taking 2 s and B taking 4 s gives 2.0.
    nWall = nWallB / nWallA;
    nCpu = nCpuB / nCpuA;
    return true;
}

std::string DescribeMachine()
{
    const long nCores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::string strCpu = ProcValue("/proc/cpuinfo", "model name");
    if (strCpu.empty())
        strCpu = "unknown CPU";
    std::string strMemory = ProcValue("/proc/meminfo", "MemTotal");
    std::string str = std::to_string(nCores) + " cores online, " + strCpu + ", memory " + (strMemory.empty() ? "unknown" : strMemory);
#if defined(__clang__)
    // Adjacent string literals join at compile time, so the compiler's version text is built into
    // the binary.
    str += ", clang " __clang_version__;
#elif defined(__GNUC__)
    str += ", GCC " __VERSION__;
#endif
#if defined(NDEBUG)
    str += ", optimised (NDEBUG)";
#else
    str += ", NOT optimised (assertions on)";
#endif
    return str;
}
