// orvane-bench-notes: documents per second converting a corpus folder tree into a new
// database through the product's conversion, against a bare SQLite floor in the same
// run (one row per message holding its bytes, one transaction per message, WAL,
// synchronous=NORMAL), and the peak memory of each relative to the largest message;
// then the peak memory of converting one message of 200,000 one-byte attachment parts
// (about 10 MB), whose shape, not its size, would make a store keep too much.
//
//   orvane-bench-notes CORPUS_DIR [--work DIR] [--benchmark_* flags of Google Benchmark]
//
// --work names the folder in which a private scratch folder for the databases is made
// (default: $TMPDIR, else /tmp); put it on the disk you mean to measure. Each pass writes
// a new database, removed again before the next pass.
//
// Internal mode, used to measure peak memory in a child that does nothing else:
//   orvane-bench-notes --store-only=floor|conversion|none CORPUS_DIR SCRATCH_DIR

#include "bench_corpus.h"
#include "bench_harness.h"
#include "notes_conversion.h"
#include "sqlite_floor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFloorSide = "sqlite-floor";
constexpr const char* kConversionSide = "conversion";
constexpr const char* kNoSide = "none";
constexpr std::string_view kStoreOnlyFlag = "--store-only=";

// A folder only this user can enter, made with a unique name and removed with all it
// holds when the object goes (remove_all deletes links, never what they point to).
class CScratchDir {
public:
    [[nodiscard]] bool Create(const std::string& strParent, std::string& strError)
    {
        std::string strTemplate = (fs::path(strParent) / "orvane-bench-notes.XXXXXX").string();
        if (::mkdtemp(strTemplate.data()) == nullptr) {
            strError = "cannot create a scratch folder in " + strParent;
            return false;
        }
        m_strPath = strTemplate;
        return true;
    }
    ~CScratchDir()
    {
        if (!m_strPath.empty()) {
            std::error_code error;
            fs::remove_all(m_strPath, error);
        }
    }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// A new path (floor) or new empty folder (conversion) for one pass, inside the scratch
// folder; Remove takes away what the pass wrote there.
class CPassOutput {
public:
    CPassOutput(const std::string& strScratch, const char* pszSide, int nPass)
        : m_path(fs::path(strScratch) / (std::string(pszSide) + "-" + std::to_string(nPass)))
    {
    }
    std::string DatabasePath() const { return m_path.string() + ".db"; }
    [[nodiscard]] bool MakeFolder() const { return ::mkdir(m_path.c_str(), 0700) == 0; }
    const fs::path& Folder() const { return m_path; }
    void Remove() const
    {
        std::error_code error;
        fs::remove_all(m_path, error);
        for (const char* pszSuffix : {".db", ".db-wal", ".db-shm", ".db-journal"})
            fs::remove(m_path.string() + pszSuffix, error);
    }

private:
    fs::path m_path;
};

bool StoreWithFloor(const CBenchCorpus& corpus, const CPassOutput& output)
{
    CSqliteFloorResult result;
    if (!RunSqliteFloor(corpus, output.DatabasePath(), result)) {
        std::fprintf(stderr, "SQLite floor: %s\n", result.strError.c_str());
        return false;
    }
    if (result.nRows != static_cast<int64_t>(corpus.files.size())) {
        std::fprintf(stderr, "SQLite floor: %lld rows for %zu messages\n", static_cast<long long>(result.nRows), corpus.files.size());
        return false;
    }
    return true;
}

bool StoreWithConversion(const NotesConversionFunction& convert, const CBenchCorpus& corpus, const CPassOutput& output)
{
    if (!output.MakeFolder()) {
        std::fprintf(stderr, "conversion: cannot create %s\n", output.Folder().c_str());
        return false;
    }
    CNotesConversionResult result;
    if (!convert({corpus.strRoot, output.Folder().string()}, result)) {
        std::fprintf(stderr, "conversion: %s\n", result.strError.c_str());
        return false;
    }
    if (result.nDocuments != static_cast<int64_t>(corpus.files.size()) || result.nFailed != 0) {
        std::fprintf(stderr, "conversion: %lld documents, %lld failed, for %zu messages\n", static_cast<long long>(result.nDocuments),
                     static_cast<long long>(result.nFailed), corpus.files.size());
        return false;
    }
    return true;
}

// The child of the peak-memory measurement: stores the corpus once, reports its own peak.
int StoreOnly(std::string_view side, const std::string& root, const std::string& strScratch)
{
    CBenchCorpus corpus;
    std::string strError;
    if (!ListBenchCorpus(root, corpus, strError)) {
        std::fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    const CPassOutput output(strScratch, std::string(side).c_str(), 0);
    bool bOk = side == kNoSide;
    if (side == kFloorSide)
        bOk = StoreWithFloor(corpus, output);
    else if (side == kConversionSide)
        bOk = GetNotesConversion() && StoreWithConversion(GetNotesConversion(), corpus, output);
    output.Remove();
    return bOk ? ReportOwnPeakRss() : 1;
}

constexpr int kTinyParts = 200000;

// A folder holding one message of kTinyParts attachment parts of one byte each, each
// part about 50 bytes of the message. *pnBytes: the message's size.
bool WriteTinyPartsMessage(const std::string& strFolder, int64_t* pnBytes, std::string& strError)
{
    std::error_code error;
    fs::create_directories(strFolder, error);
    std::string message = "From: bench@example.org\r\nSubject: many tiny parts\r\n"
                          "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    message.reserve(static_cast<size_t>(kTinyParts) * 52 + 64);
    for (int i = 0; i < kTinyParts; ++i)
        message += "--b\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n";
    message += "--b--\r\n";
    const std::string strPath = strFolder + "/many-parts.eml";
    FILE* pFile = error ? nullptr : std::fopen(strPath.c_str(), "wb");
    bool bWritten = pFile != nullptr && std::fwrite(message.data(), 1, message.size(), pFile) == message.size();
    if (pFile != nullptr && std::fclose(pFile) != 0)
        bWritten = false;
    if (!bWritten) {
        strError = "cannot write " + strPath;
        return false;
    }
    *pnBytes = static_cast<int64_t>(message.size());
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: orvane-bench-notes CORPUS_DIR [--work DIR] [--benchmark_* flags]\n"
                         "CORPUS_DIR is a folder tree of .eml files, e.g. written by orvane-bench-gen.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]).substr(0, kStoreOnlyFlag.size()) == kStoreOnlyFlag)
        return StoreOnly(std::string_view(argv[1]).substr(kStoreOnlyFlag.size()), argv[2], argv[3]);

    CBenchArguments arguments(argc, argv);
    benchmark::Initialize(&arguments.Count(), arguments.Values());
    std::string root;
    const char* pszTmp = std::getenv("TMPDIR");
    std::string strWork = pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp";
    for (int i = 1; i < arguments.Count(); ++i) {
        const std::string_view arg = arguments.Values()[i];
        if (arg == "--work" && i + 1 < arguments.Count())
            strWork = arguments.Values()[++i];
        else if (root.empty() && !arg.empty() && arg[0] != '-')
            root = arg;
        else
            return Usage();
    }
    if (root.empty())
        return Usage();

    CBenchCorpus corpus;
    std::string strError;
    CScratchDir scratch;
    if (!ListBenchCorpus(root, corpus, strError) || !scratch.Create(strWork, strError)) {
        std::fprintf(stderr, "orvane-bench-notes: %s\n", strError.c_str());
        return 1;
    }
    const auto nMessages = static_cast<int64_t>(corpus.files.size());
    const NotesConversionFunction convert = GetNotesConversion();
    std::printf("Machine: %s\n", DescribeMachine().c_str());
    std::printf("Corpus: %lld messages, %.1f MB, largest %.2f MiB; databases in %s\n", static_cast<long long>(nMessages),
                static_cast<double>(corpus.nTotalBytes) / 1e6, static_cast<double>(corpus.nLargestBytes) / kBytesPerMiB, scratch.Path().c_str());

    // before this process grows, so that the ru_maxrss a child inherits stays below its own
    std::vector<CSidePeak> peaks;
    for (const char* pszSide : {kNoSide, kFloorSide, kConversionSide}) {
        if (pszSide != kConversionSide || convert)
            peaks.push_back({pszSide == kNoSide ? "baseline" : pszSide,
                             RunSelfForPeakRss({std::string(kStoreOnlyFlag) + pszSide, corpus.strRoot, scratch.Path()})});
    }
    WarmPageCache(corpus);

    int nPass = 0;
    auto registerSide = [&](const char* pszSide, auto store) {
        RegisterCorpusPass(pszSide, nMessages, corpus.nTotalBytes, [&, pszSide, store](benchmark::State& state) {
            state.PauseTiming();
            const CPassOutput output(scratch.Path(), pszSide, ++nPass);
            state.ResumeTiming();
            const bool bOk = store(output);
            state.PauseTiming();
            output.Remove();
            state.ResumeTiming();
            return bOk;
        });
    };
    registerSide(kFloorSide, [&](const CPassOutput& output) { return StoreWithFloor(corpus, output); });
    if (convert)
        registerSide(kConversionSide, [&](const CPassOutput& output) { return StoreWithConversion(convert, corpus, output); });
    CPassReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nStoring %lld messages in a new database, median of %d passes:\n", static_cast<long long>(nMessages),
                reporter.RepetitionCount(kFloorSide));
    if (convert)
        PrintRates(reporter, {{kConversionSide, "conversion"}}, nMessages, corpus.nTotalBytes, "doc");
    else
        std::printf("  %-13s not hooked in yet (bench/notes_conversion.cpp)\n", "conversion");
    PrintRates(reporter, {{kFloorSide, "SQLite floor"}}, nMessages, corpus.nTotalBytes, "doc");
    double nWallRatio = 0.0, nCpuRatio = 0.0;
    if (convert && RateRatios(reporter, kConversionSide, kFloorSide, nWallRatio, nCpuRatio))
        std::printf("  ratio         the conversion reaches %.2f x the floor's rate by wall clock, %.2f x by CPU time (target: at least 0.5)\n",
                    nWallRatio, nCpuRatio);
    PrintPeakMemory("storing", corpus.nLargestBytes, corpus.nTotalBytes, peaks);

    if (convert) {
        const std::string strTinyRoot = scratch.Path() + "/tiny-parts";
        int64_t nTinyBytes = 0;
        if (!WriteTinyPartsMessage(strTinyRoot + "/mail", &nTinyBytes, strError)) {
            std::fprintf(stderr, "orvane-bench-notes: %s\n", strError.c_str());
            return 1;
        }
        std::vector<CSidePeak> tinyPeaks;
        for (const char* pszSide : {kNoSide, kConversionSide}) {
            tinyPeaks.push_back({pszSide == kNoSide ? "baseline" : pszSide,
                                 RunSelfForPeakRss({std::string(kStoreOnlyFlag) + pszSide, strTinyRoot, scratch.Path()})});
        }
        std::printf("\nOne message of %d one-byte attachment parts:\n", kTinyParts);
        PrintPeakMemory("storing", nTinyBytes, nTinyBytes, tinyPeaks);
    }
    const bool bFloorMeasured = reporter.MedianWallSeconds(kFloorSide) > 0.0;
    return bFloorMeasured && (!convert || reporter.MedianWallSeconds(kConversionSide) > 0.0) ? 0 : 1;
}
