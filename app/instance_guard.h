#pragma once
// Single-instance guard per user: a Linux abstract-namespace Unix socket named after
// the program's mutex and the user id. Binding the name fails while another process
// of the same user holds it; the kernel releases it when the holder ends, however
// it ends, and it cannot be planted as a file or a symlink.

#include <string>

inline constexpr char kInstanceMutexName[] = "ORVANEEML2NSFCONV_EXE";

class CInstanceGuard {
public:
    // Takes strBaseName + "-" + the user id at once (create the guard before the
    // application object).
    explicit CInstanceGuard(const std::string& strBaseName = kInstanceMutexName);
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // True when another process already holds the name. Any other failure to take
    // it (no socket could be made) is not taken as a second instance.
    [[nodiscard]] bool AnotherInstanceRuns() const { return m_nError == kErrorAlreadyExists; }
    // errno of the failed bind (0 when the name was taken).
    [[nodiscard]] int GetError() const { return m_nError; }

private:
    static constexpr int kErrorAlreadyExists = -1;
    int m_nSocket = -1;
    int m_nError = 0;
};
