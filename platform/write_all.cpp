#include "platform/write_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

int WriteAll(int nFd, std::string_view bytes)
{
    // Linux moves at most about 2 GiB in one write; smaller pieces keep every count in
    // range of ssize_t.
    constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t nWritten = ::write(nFd, bytes.data(), std::min(bytes.size(), kMaxPiece));
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (nWritten == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(nWritten));
    }
    return 0;
}
