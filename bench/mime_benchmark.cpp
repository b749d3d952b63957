// orvane-bench-mime: summaries per second and MB/s of our ReadEmlFile + BuildMailSummary
// over a corpus folder tree, against the same work done by GMime 3 in the same run, and
// the peak memory of a listing relative to the largest message.
//
//   orvane-bench-mime CORPUS_DIR [--benchmark_* flags of Google Benchmark]
//
// Internal mode, used to measure peak memory in a child that does nothing else:
//   orvane-bench-mime --list-only=orvane|gmime|none CORPUS_DIR

#include "bench_corpus.h"
#include "bench_harness.h"
#include "gmime_summary.h"
#include "orvane_summary.h"
#include "platform/utf_convert.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kOrvaneSide = "orvane";
constexpr const char* kGMimeSide = "gmime";
constexpr const char* kNoSide = "none";
constexpr std::string_view kListOnlyFlag = "--list-only=";
constexpr int kMaxReportedDifferences = 3;

// One pass of a side over the corpus; false when some file could not be summarised.
template <typename Summarize>
bool SummarizeAll(const CBenchCorpus& corpus, Summarize summarize)
{
    CBenchSummary summary;
    bool bOk = true;
    for (const CBenchFile& file : corpus.files) {
        if (!summarize(file.strPath, summary)) {
            std::fprintf(stderr, "cannot summarise %s\n", file.strPath.c_str());
            bOk = false;
        }
        benchmark::DoNotOptimize(summary);
    }
    return bOk;
}

// The child of the peak-memory measurement: lists the corpus with one side, reports its
// own peak and exits.
int ListOnly(std::string_view side, const std::string& root)
{
    CBenchCorpus corpus;
    std::string strError;
    if (!ListBenchCorpus(root, corpus, strError)) {
        std::fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    bool bOk = side == kNoSide;
    if (side == kOrvaneSide) {
        bOk = SummarizeAll(corpus, SummarizeWithOrvane);
    } else if (side == kGMimeSide) {
        CGMimeLibrary library;
        CGMimeSummarizer summarizer;
        bOk = SummarizeAll(corpus, [&](const std::string& path, CBenchSummary& out) { return summarizer.Summarize(path, out); });
    }
    return bOk ? ReportOwnPeakRss() : 1;
}

// Compares the two sides message by message, so that the figures are known to come from
// equivalent work. Differences in how the texts are formatted are expected: GMime
// re-formats address lists (drops the quotes around display names), and GMime 3.2 joins
// adjacent base64 encoded words before decoding them and stops at the first word's
// padding, so a few long non-ASCII subjects come out cut short on its side. The
// attachment mark and the date should agree everywhere.
void CrossCheck(const CBenchCorpus& corpus, CGMimeSummarizer& summarizer)
{
    int64_t nSubject = 0, nTo = 0, nFrom = 0, nDate = 0, nAttachment = 0, nOursWithAttachment = 0, nFailed = 0;
    int nShown = 0, nShownAddress = 0;
    for (const CBenchFile& file : corpus.files) {
        CBenchSummary ours, theirs;
        if (!SummarizeWithOrvane(file.strPath, ours) || !summarizer.Summarize(file.strPath, theirs)) {
            ++nFailed;
            continue;
        }
        nSubject += ours.SubjectText == theirs.SubjectText;
        nTo += ours.ToText == theirs.ToText;
        nFrom += ours.FromText == theirs.FromText;
        nDate += ours.DateText == theirs.DateText;
        nAttachment += ours.HasAttachment == theirs.HasAttachment;
        nOursWithAttachment += ours.HasAttachment;
        if (ours.ToText != theirs.ToText && nShownAddress < kMaxReportedDifferences) {
            ++nShownAddress;
            std::printf("  differs: %s\n    ours:  to \"%s\"\n    GMime: to \"%s\"\n", file.strPath.c_str(), Utf16ToUtf8(ours.ToText).c_str(),
                        Utf16ToUtf8(theirs.ToText).c_str());
        }
        if ((ours.SubjectText != theirs.SubjectText || ours.HasAttachment != theirs.HasAttachment) && nShown < kMaxReportedDifferences) {
            ++nShown;
            std::printf("  differs: %s\n    ours:  subject \"%s\" attachment %d\n    GMime: subject \"%s\" attachment %d\n", file.strPath.c_str(),
                        Utf16ToUtf8(ours.SubjectText).c_str(), ours.HasAttachment, Utf16ToUtf8(theirs.SubjectText).c_str(), theirs.HasAttachment);
        }
    }
    const auto n = static_cast<int64_t>(corpus.files.size());
    std::printf("GMime decoded %.1f MB of part content in one pass\n", static_cast<double>(summarizer.DecodedBytes()) / 1e6);
    std::printf("Agreement over %lld messages (%lld failed on a side): attachment mark %lld, subject %lld, date %lld, "
                "to %lld, from %lld (address lists are formatted differently by GMime); %lld with attachments\n",
                static_cast<long long>(n), static_cast<long long>(nFailed), static_cast<long long>(nAttachment), static_cast<long long>(nSubject),
                static_cast<long long>(nDate), static_cast<long long>(nTo), static_cast<long long>(nFrom), static_cast<long long>(nOursWithAttachment));
}

// Run before this process grows (no page-cache warming, no GMime), so that the ru_maxrss
// a child inherits from us stays below its own.
std::vector<CSidePeak> MeasureListingMemory(const CBenchCorpus& corpus)
{
    std::vector<CSidePeak> peaks;
    for (const auto& [pszSide, pszLabel] : {std::pair{kNoSide, "baseline"}, std::pair{kOrvaneSide, "ours"}, std::pair{kGMimeSide, "GMime"}})
        peaks.push_back({pszLabel, RunSelfForPeakRss({std::string(kListOnlyFlag) + pszSide, corpus.strRoot})});
    return peaks;
}

int Usage()
{
    std::fprintf(stderr, "usage: orvane-bench-mime CORPUS_DIR [--benchmark_* flags]\n"
                         "CORPUS_DIR is a folder tree of .eml files, e.g. written by orvane-bench-gen.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]).substr(0, kListOnlyFlag.size()) == kListOnlyFlag)
        return ListOnly(std::string_view(argv[1]).substr(kListOnlyFlag.size()), argv[2]);

    CBenchArguments arguments(argc, argv);
    benchmark::Initialize(&arguments.Count(), arguments.Values());
    if (arguments.Count() != 2)
        return Usage();
    const std::string root = arguments.Values()[1];

    CBenchCorpus corpus;
    std::string strError;
    if (!ListBenchCorpus(root, corpus, strError)) {
        std::fprintf(stderr, "orvane-bench-mime: %s\n", strError.c_str());
        return 1;
    }
    const auto nMessages = static_cast<int64_t>(corpus.files.size());
    std::printf("Machine: %s\n", DescribeMachine().c_str());
    std::printf("Corpus: %lld messages, %.1f MB, largest %.2f MiB (%s)\n", static_cast<long long>(nMessages),
                static_cast<double>(corpus.nTotalBytes) / 1e6, static_cast<double>(corpus.nLargestBytes) / kBytesPerMiB, corpus.strLargestPath.c_str());
    const std::vector<CSidePeak> peaks = MeasureListingMemory(corpus);
    WarmPageCache(corpus);

    CGMimeLibrary library;
    CGMimeSummarizer summarizer;
    CrossCheck(corpus, summarizer);

    RegisterCorpusPass(kOrvaneSide, nMessages, corpus.nTotalBytes,
                       [&](benchmark::State&) { return SummarizeAll(corpus, SummarizeWithOrvane); });
    RegisterCorpusPass(kGMimeSide, nMessages, corpus.nTotalBytes, [&](benchmark::State&) {
        return SummarizeAll(corpus, [&](const std::string& path, CBenchSummary& out) { return summarizer.Summarize(path, out); });
    });
    CPassReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nReadEmlFile + BuildMailSummary, median of %d passes over %lld messages:\n", reporter.RepetitionCount(kOrvaneSide),
                static_cast<long long>(nMessages));
    PrintRates(reporter, {{kOrvaneSide, "ours"}, {kGMimeSide, "GMime"}}, nMessages, corpus.nTotalBytes, "msg");
    double nWallRatio = 0.0, nCpuRatio = 0.0;
    const bool bMeasured = RateRatios(reporter, kOrvaneSide, kGMimeSide, nWallRatio, nCpuRatio);
    if (bMeasured)
        std::printf("  ratio         ours is %.2f x GMime's rate by wall clock, %.2f x by CPU time (target: at least 1, aim 2)\n", nWallRatio, nCpuRatio);
    PrintPeakMemory("listing", corpus.nLargestBytes, corpus.nTotalBytes, peaks);
    return bMeasured ? 0 : 1;
}
