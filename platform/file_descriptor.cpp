#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

CFileDescriptor& CFileDescriptor::operator=(CFileDescriptor&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int CFileDescriptor::Reset(int nFd)
{
    int nError = 0;
    // close is not retried after EINTR: on Linux the descriptor is gone either way
    if (m_nFd >= 0 && ::close(m_nFd) != 0 && errno != EINTR)
        nError = errno;
    m_nFd = nFd;
    return nError;
}
