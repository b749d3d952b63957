// The generated corpus as the benchmarks see it: the .eml files below a root folder, in
// a fixed order, and a plain whole-file reader for the sides that do not use ReadEmlFile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CBenchFile {
    std::string strPath;
    int64_t nSize = 0;
};

struct CBenchCorpus {
    std::string strRoot;
    std::vector<CBenchFile> files;  // sorted by path, so every run walks the same order
    int64_t nTotalBytes = 0;
    int64_t nLargestBytes = 0;
    std::string strLargestPath;
};

// Lists every regular file named *.eml (any case) below root, recursively. False, with
// strError set, when root is not a readable folder or holds no message.
[[nodiscard]] bool ListBenchCorpus(const std::string& root, CBenchCorpus& corpus, std::string& strError);

// Reads a regular file whole into memory the caller provides: allocate(n) must return
// room for n bytes (n is the size fstat gave) or null to give up. False when the file
// cannot be opened or read, or changes size while it is read.
template <typename Allocate>
[[nodiscard]] bool ReadWholeFile(const std::string& path, Allocate&& allocate);

// Reads every file once so that all sides then read from the page cache alike.
// Returns the number of bytes read.
int64_t WarmPageCache(const CBenchCorpus& corpus);

constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// ---------------------------------------------------------------- template body

namespace bench_detail {
// Opens path read-only; -1 on failure. nSize receives its size.
int OpenForReading(const std::string& path, int64_t& nSize);
// Reads exactly nSize bytes and checks the end of the file follows; closes fd.
bool ReadAndClose(int fd, char* pBuffer, int64_t nSize);
}  // namespace bench_detail

template <typename Allocate>
bool ReadWholeFile(const std::string& path, Allocate&& allocate)
{
    int64_t nSize = 0;
    const int fd = bench_detail::OpenForReading(path, nSize);
    if (fd < 0)
        return false;
    char* pBuffer = allocate(nSize);
    return bench_detail::ReadAndClose(fd, pBuffer, pBuffer ? nSize : -1);
}
