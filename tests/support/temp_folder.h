// Folder trees built on disk for tests, in a private directory made for each test
// and removed afterwards (links are removed, never followed).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    [[nodiscard]] const std::string& Path() const { return m_strPath; }
    [[nodiscard]] std::string PathOf(std::string_view strRelative) const;

    // Adds one entry, making missing parent folders first:
    //   "A/B/"      a folder
    //   "A/m.eml"   a regular file
    //   "A/m.eml|"  a FIFO
    //   "L -> A"    a symbolic link to A (the target is taken as written)
    void Add(std::string_view strSpec);
    void AddAll(const std::vector<std::string>& vecSpecs);

    // Mode 000 for a folder, put back before the directory is removed.
    void MakeUnreadable(std::string_view strRelative);

private:
    std::string m_strPath;
    std::vector<std::string> m_vecLocked;
};

// Runs fn on a thread of its own which, when the process runs as root, has given
// up the capabilities that override file permissions, so that mode 000 really
// locks a folder. Returns what fn returned.
bool RunWithFilePermissions(const std::function<bool()>& fn);
