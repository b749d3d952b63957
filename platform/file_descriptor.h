#pragma once
// An owned file descriptor, closed when its owner goes. -1 means none.

#include <utility>

class CFileDescriptor {
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int nFd) : m_nFd(nFd) {}
    ~CFileDescriptor() { Reset(); }
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_nFd(std::exchange(other.m_nFd, -1)) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept;
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    [[nodiscard]] int Get() const { return m_nFd; }
    [[nodiscard]] bool IsValid() const { return m_nFd >= 0; }

    // Gives the descriptor up without closing it.
    [[nodiscard]] int Release() { return std::exchange(m_nFd, -1); }

    // Closes the descriptor held (if any) and takes nFd. Returns the errno of a failed
    // close, 0 otherwise: a delayed write error (NFS, quota) shows only there.
    int Reset(int nFd = -1);

private:
    int m_nFd = -1;
};
