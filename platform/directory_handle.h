#pragma once
// An open directory stream, closed when its owner goes, and the reading of its
// entries with a failure told apart from the end.

#include "platform/file_descriptor.h"

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

class CDirectoryHandle {
public:
    CDirectoryHandle() = default;

    // Opens the folder at strPath (links followed, as opendir does). Not valid when
    // it cannot be opened; errno tells why.
    [[nodiscard]] static CDirectoryHandle Open(const std::string& strPath);
    // Reads the folder already open as folder; the handle then owns the descriptor.
    // A descriptor that is not a folder gives a handle that is not valid.
    [[nodiscard]] static CDirectoryHandle Adopt(CFileDescriptor folder);

    [[nodiscard]] bool IsValid() const { return m_pDir != nullptr; }
    [[nodiscard]] DIR* Get() const { return m_pDir.get(); }
    // The folder's descriptor, for the *at calls relative to it; -1 when not valid.
    [[nodiscard]] int Fd() const;

    // The next entry, "." and ".." included; null at the end or on a failure, which
    // sets bFailed (and errno) and is never mistaken for the end.
    [[nodiscard]] const dirent* ReadEntry(bool& bFailed);

    // Every name from the current position on, "." and ".." left out. False when
    // reading failed before the end (the names read so far are kept).
    [[nodiscard]] bool ReadNames(std::vector<std::string>& vecNames);

private:
    struct CCloser {
        void operator()(DIR* pDir) const { ::closedir(pDir); }
    };
    std::unique_ptr<DIR, CCloser> m_pDir;
};

// True for "." and "..".
[[nodiscard]] bool IsDotOrDotDot(const char* szName);
