/*
 * Finds the benchmark's .eml files and reads whole files with plain POSIX calls. ListBenchCorpus
 * walks the root recursively and keeps regular, non-link files whose extension is .eml in any
 * ASCII case. It then sorts them by path and sums their sizes. ReadWholeFile in the header opens
 * the file through OpenForReading, asks its caller for a buffer, and hands the descriptor to
 * ReadAndClose, which closes it on every path. WarmPageCache runs that reader over every listed
 * file with one reused buffer.
 */
#include "bench_corpus.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool HasEmlExtension(const fs::path& path)
{
    std::string strExtension = path.extension().string();
    // Only ASCII A to Z are lowered, byte by byte, so "Msg.EML" matches, while an extension
    // holding other bytes can never equal ".eml".
    std::transform(strExtension.begin(), strExtension.end(), strExtension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return strExtension == ".eml";
}

}  // namespace

bool ListBenchCorpus(const std::string& root, CBenchCorpus& corpus, std::string& strError)
{
    // The corpus is reset first, so a failed call never leaves entries from an earlier listing
    // behind.
    corpus = CBenchCorpus{};
    corpus.strRoot = root;
    std::error_code error;
    // With no options, symlinked folders are not followed, and a root that cannot be opened fails
    // here rather than yielding an empty walk.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error) {
        strError = root + ": " + error.message();
        return false;
    }
    // increment reports through error, and the check at the top of the next turn turns any such
    // failure into a false return that names the root.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            strError = root + ": " + error.message();
            return false;
        }
        // links are skipped, so the corpus is exactly what was generated
        if (!it->is_regular_file(error) || it->is_symlink(error) || !HasEmlExtension(it->path()))
            continue;
        // A file whose size cannot be read is left out rather than failing the whole listing.
        const auto nSize = static_cast<int64_t>(it->file_size(error));
        if (error)
            continue;
        corpus.files.push_back({it->path().string(), nSize});
    }
    if (corpus.files.empty()) {
        strError = root + ": no .eml files";
        return false;
    }
    std::sort(corpus.files.begin(), corpus.files.end(), [](const CBenchFile& a, const CBenchFile& b) { return a.strPath < b.strPath; });
    for (const CBenchFile& file : corpus.files) {
        corpus.nTotalBytes += file.nSize;
        // The comparison is strict, so when two files tie for largest, the one earlier in path
        // order is kept.
        if (file.nSize > corpus.nLargestBytes) {
            corpus.nLargestBytes = file.nSize;
            corpus.strLargestPath = file.strPath;
        }
    }
    return true;
}

namespace bench_detail {

int OpenForReading(const std::string& path, int64_t& nSize)
{
    // O_NOFOLLOW makes a symlink in the last path component fail to open, and O_CLOEXEC keeps the
    // descriptor out of any child process spawned meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The size comes from the open descriptor, so it belongs to the file actually being read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    nSize = st.st_size;
    return fd;
}

bool ReadAndClose(int fd, char* pBuffer, int64_t nSize)
{
    // A negative size, which ReadWholeFile passes when the allocator gave up, skips the loop but
    // still reaches the close.
    bool bOk = nSize >= 0;
    int64_t nDone = 0;
    while (bOk && nDone < nSize) {
        const ssize_t n = ::read(fd, pBuffer + nDone, static_cast<size_t>(nSize - nDone));
        // An interrupted read is retried. End of file before nSize bytes (n == 0) counts as
        // failure, because the file shrank.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            bOk = false;
        else
            nDone += n;
    }
    if (bOk) {
        char c = 0;
        bOk = ::read(fd, &c, 1) == 0;  // the file must not have grown meanwhile
    }
    ::close(fd);
    return bOk;
}

}  // namespace bench_detail

int64_t WarmPageCache(const CBenchCorpus& corpus)
{
    std::vector<char> buffer;
    int64_t nRead = 0;
    for (const CBenchFile& file : corpus.files) {
        const bool bOk = ReadWholeFile(file.strPath, [&](int64_t n) {
            // The extra byte keeps data() from being null for an empty file, which ReadWholeFile
            // would otherwise take as giving up; for example, a 0-byte file gets a 1-byte buffer
            // and reads 0 bytes.
            buffer.resize(static_cast<size_t>(n) + 1);
            return buffer.data();
        });
        // Failed files add nothing, so the result can fall short of nTotalBytes.
        if (bOk)
            nRead += file.nSize;
    }
    return nRead;
}
