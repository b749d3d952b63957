// What the benchmark programs share around Google Benchmark: one iteration is one pass
// over the whole corpus, passes are repeated (interleaved between the sides, so that a
// busy neighbour on a shared machine slows every side alike) and the median pass of each
// side is reported as messages per second and MB/s; and peak memory is measured in a
// child process that does nothing but the work in question.
//
// Debian's libbenchmark announces itself as "built as DEBUG"; that concerns only its own
// bookkeeping around each iteration, and an iteration here is a whole pass of seconds.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Google Benchmark's arguments with our defaults put first, so that the user's own
// --benchmark_* flags still win: 3 repetitions, randomly interleaved between the
// benchmarks.
class CBenchArguments {
public:
    CBenchArguments(int argc, char** argv);
    int& Count() { return m_nCount; }
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
    int m_nCount = 0;
};

// The seconds of one pass of each repetition, wall-clock and CPU, by benchmark name
// (the name given to RegisterBenchmark, without Google Benchmark's suffixes). Prints
// as the console reporter does, without colour codes.
class CPassReporter : public benchmark::ConsoleReporter {
public:
    CPassReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;

    // Median seconds per pass of the named benchmark; 0 when it did not run or failed.
    // CPU time is this process's own (user + system), which other processes on a shared
    // machine disturb far less than the wall clock.
    [[nodiscard]] double MedianWallSeconds(const std::string& strName) const { return Median(m_wallSeconds, strName); }
    [[nodiscard]] double MedianCpuSeconds(const std::string& strName) const { return Median(m_cpuSeconds, strName); }
    [[nodiscard]] int RepetitionCount(const std::string& strName) const;

private:
    using CSeconds = std::map<std::string, std::vector<double>>;
    static double Median(const CSeconds& seconds, const std::string& strName);
    CSeconds m_wallSeconds;
    CSeconds m_cpuSeconds;
};

// Registers a benchmark whose iteration is one pass over nItems items of nBytes bytes.
// pass() returns false when the pass failed; the benchmark then stops with an error.
template <typename Pass>
benchmark::internal::Benchmark* RegisterCorpusPass(const std::string& strName, int64_t nItems, int64_t nBytes, Pass pass)
{
    return benchmark::RegisterBenchmark(strName.c_str(),
                                        [=](benchmark::State& state) mutable {
                                            for (auto _ : state) {
                                                if (!pass(state)) {
                                                    state.SkipWithError("the pass failed; see the message above");
                                                    break;
                                                }
                                            }
                                            state.SetItemsProcessed(state.iterations() * nItems);
                                            state.SetBytesProcessed(state.iterations() * nBytes);
                                        })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Peak resident memory of a child process, two ways: ru_maxrss from wait4, which
// Linux carries over exec from the process that spawned it (so it is never below the
// parent's own peak at that moment), and the child's own VmHWM since exec, which it
// reports itself through ReportOwnPeakRss. Both in KiB, -1 when unknown.
struct CPeakRss {
    int64_t nMaxRssKiB = -1;
    int64_t nHighWaterKiB = -1;
};

// Runs this executable again with args (argv[0] is supplied) and waits for it. The
// child must end with ReportOwnPeakRss() and exit status 0, else both values are -1.
[[nodiscard]] CPeakRss RunSelfForPeakRss(const std::vector<std::string>& args);

// A side's peak, for PrintPeakMemory.
struct CSidePeak {
    const char* pszLabel;
    CPeakRss peak;
};

// Prints the peaks of the sides; the first entry is the baseline (the same child doing
// none of the work) and every other is also given above it, as a multiple of the
// largest message. pszWork says what the children did ("listing", "storing").
void PrintPeakMemory(const char* pszWork, int64_t nLargestBytes, int64_t nTotalBytes, const std::vector<CSidePeak>& peaks);

// In such a child: writes its VmHWM for the parent on stdout. Returns 0, or 1 when the
// value cannot be read.
int ReportOwnPeakRss();

// Short facts about the machine and build for the report (cores, CPU, memory, compiler).
std::string DescribeMachine();

// Prints one line per side: its label, then the median rate by wall clock and by CPU
// time ("not measured" when it did not run).
struct CSideLabel {
    const char* pszName;   // the benchmark name
    const char* pszLabel;  // what the report calls it
};
void PrintRates(const CPassReporter& reporter, const std::vector<CSideLabel>& sides, int64_t nItems, int64_t nBytes, const char* pszUnit);

// The rate of side a divided by the rate of side b, by wall clock and by CPU time.
// False when either side has no measurement.
[[nodiscard]] bool RateRatios(const CPassReporter& reporter, const char* pszA, const char* pszB, double& nWall, double& nCpu);
