#pragma once
// Single-instance guard per user: an exclusive lock (flock) on the file
// strBaseName + ".lock" in the user's runtime folder ($XDG_RUNTIME_DIR, when it is a
// folder of this user's that nobody else may enter), else in the folder
// "/tmp/orvane-eml2nsf-" + the user id, made with mode 0700 (or taken when it is this
// user's own). No other user can create or lock a file there, so none can keep the
// window from starting; the kernel releases the lock when the holder ends, however it
// ends.

#include "platform/file_descriptor.h"

#include <string>

inline constexpr char kInstanceMutexName[] = "ORVANEEML2NSFCONV_EXE";

class CInstanceGuard {
public:
    // Takes the lock at once (create the guard before the application object).
    explicit CInstanceGuard(const std::string& strBaseName = kInstanceMutexName);
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // True when another process already holds the lock. Any other failure to take it
    // (no folder or file could be had) is not taken as a second instance.
    [[nodiscard]] bool AnotherInstanceRuns() const { return m_nError == kErrorAlreadyExists; }
    // errno of the failure (0 when the lock was taken).
    [[nodiscard]] int GetError() const { return m_nError; }
    // Where the running instance listens for folders from a second start: a local
    // socket beside the lock file, so as private to the user as it is. Empty when no
    // private folder could be had.
    [[nodiscard]] const std::string& GetHandoverPath() const { return m_strHandoverPath; }

private:
    static constexpr int kErrorAlreadyExists = -1;
    CFileDescriptor m_lockFile;
    std::string m_strHandoverPath;
    int m_nError = 0;
};
