#pragma once
// Writing a whole buffer to a descriptor.

#include <string_view>

// Writes every byte of bytes to nFd, going on after short writes and interruptions.
// Returns 0, or the errno of the write that failed (EIO for a write that took
// nothing). Bytes written before a failure stay written.
[[nodiscard]] int WriteAll(int nFd, std::string_view bytes);
