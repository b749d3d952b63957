// Reading an .eml file into memory, with its line ends made usable for the parser.
#pragma once

#include "platform/read_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A message in memory: Length bytes followed by one NUL byte (Data is null only
// in a buffer that was never filled).
struct CEmlBuffer {
    std::unique_ptr<char[]> Data;
    int64_t Length = 0;
    int64_t Capacity = 0;  // bytes at Data

    std::string_view View() const { return {Data.get(), static_cast<size_t>(Length)}; }
};

// A message file is read with the file reader's statuses and reasons
// (DescribeReadFileStatus); IsLink never comes, as links are read through.

// Files above this size are refused rather than risking the memory of the machine.
inline constexpr int64_t kMaxEmlFileSize = int64_t{4} << 30;

// Reads a regular file whole. When its bytes before the first NUL hold no CR LF pair,
// every LF whose preceding byte is not CR (a LF at the very start included) gets a CR
// inserted before it, over the whole file, NUL bytes and all; otherwise the bytes are
// used unchanged, even if some lines end in a bare LF. No temp file is written.
// The memory out holds is reused when the message fits in it, so a thread that
// reads one message after another keeps one buffer. On failure out's Length is 0
// (its memory is kept) and *pError (when given) receives a short reason without
// the path, for a message that names the file.
[[nodiscard]] EReadFileStatus ReadEmlFile(const std::string& path, CEmlBuffer& out,
                                         std::string* pError = nullptr);

// A buffer read into for message after message keeps its memory between them, up
// to this size: the memory of a rare huge message is freed once it has been read.
inline constexpr int64_t kEmlBufferKeptSize = int64_t{32} << 20;

// Frees the buffer's memory when it holds more than nKeptSize bytes.
void ReleaseLargeEmlBuffer(CEmlBuffer& buffer, int64_t nKeptSize = kEmlBufferKeptSize);

// The same line-end rule on bytes already in memory. Fails (TooLarge) only when the
// memory cannot be had.
[[nodiscard]] EReadFileStatus MakeEmlBuffer(std::string_view bytes, CEmlBuffer& out);
