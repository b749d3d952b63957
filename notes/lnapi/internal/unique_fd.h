#pragma once
// An owned file descriptor, closed when it goes out of scope. -1 means none.

#include <unistd.h>

class CUniqueFd {
public:
    explicit CUniqueFd(int nFd) : m_nFd(nFd) {}
    ~CUniqueFd()
    {
        if (m_nFd >= 0) ::close(m_nFd);
    }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    [[nodiscard]] int Get() const { return m_nFd; }
    [[nodiscard]] bool IsValid() const { return m_nFd >= 0; }

private:
    int m_nFd;
};
