#pragma once
// Reading a whole file into memory: a regular file only, never a FIFO, socket or
// device (so nothing can make the reader wait), within a size limit, with memory
// that could not be had reported instead of thrown.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class EReadFileStatus {
    Ok,
    NotFound,        // no such file (or a path component is missing)
    IsDirectory,
    IsLink,          // a symbolic link, when links are not to be followed
    NotRegularFile,  // FIFO, socket, device...: never read
    Unreadable,      // permission denied or an I/O error
    TooLarge,        // above the limit, or its memory could not be had
};

struct CReadFileOptions {
    // Files above this many bytes are refused.
    int64_t MaxSize = int64_t{4} << 30;
    // Whether a symbolic link is read through to its target or refused (IsLink).
    bool FollowLinks = true;
    // Bytes allocated after the content and left for the caller (e.g. a closing NUL).
    int64_t SpareBytes = 0;
};

struct CFileBytes {
    std::unique_ptr<char[]> Data;  // Length bytes, then SpareBytes not set
    int64_t Length = 0;
    int64_t Capacity = 0;          // bytes at Data

    [[nodiscard]] std::string_view View() const { return {Data.get(), static_cast<size_t>(Length)}; }
};

// Reads the file at strPath whole into out. A file that shrinks while it is read is
// taken as far as it goes; what it grows by after its size was taken is left out.
// The memory out holds is reused when the file and its spare bytes fit in it: a
// thread that reads file after file into one CFileBytes writes to pages it has,
// where new memory would cost a page fault per page. On failure out's Length is 0
// (its memory is kept) and *pnErrno (when given) receives the errno behind
// NotFound or Unreadable, else 0.
[[nodiscard]] EReadFileStatus ReadWholeFile(const std::string& strPath, const CReadFileOptions& options,
                                            CFileBytes& out, int* pnErrno = nullptr);

// A short English reason for a status ("is a directory", ...).
[[nodiscard]] const char* DescribeReadFileStatus(EReadFileStatus eStatus);
