/*
 * Builds throwaway trees for tests under a fresh directory that mkdtemp creates in TMPDIR, or /tmp
 * when TMPDIR is unset or empty. Add reads a one-line spec as a link, folder, FIFO or regular
 * file, creating parent folders first. MakeUnreadable records every path it locks, so the
 * destructor can restore 0700 on each before removing the whole tree. RunWithFilePermissions runs
 * a check on a separate thread that has dropped the capabilities letting root ignore file modes.
 */
#include "temp_folder.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

CTempFolder::CTempFolder() {
    const char* szTmp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/orvane-foldertree-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable string.
    if (!mkdtemp(strTemplate.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_strPath = strTemplate;
}

CTempFolder::~CTempFolder() {
    // remove_all cannot enter or empty a mode-0 folder, so locked paths are reopened first.
    for (const std::string& strPath : m_vecLocked)
        chmod(strPath.c_str(), 0700);
    std::error_code error;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(m_strPath, error);
}

std::string CTempFolder::PathOf(std::string_view strRelative) const {
    return m_strPath + "/" + std::string(strRelative);
}

void CTempFolder::Add(std::string_view strSpec) {
    constexpr std::string_view kArrow = " -> ";
    // The arrow is checked first, so a link spec ending in '/' or '|' is still taken as a link.
    if (const auto nArrow = strSpec.find(kArrow); nArrow != std::string_view::npos) {
        const fs::path link = PathOf(strSpec.substr(0, nArrow));
        fs::create_directories(link.parent_path());
        // On POSIX this makes an ordinary symbolic link. A relative target resolves from the
        // link's own folder, and the target need not exist.
        fs::create_directory_symlink(std::string(strSpec.substr(nArrow + kArrow.size())), link);
        return;
    }
    if (strSpec.ends_with('/')) {
        fs::create_directories(PathOf(strSpec));
        return;
    }
    const bool bFifo = strSpec.ends_with('|');
    const fs::path file = PathOf(bFifo ? strSpec.substr(0, strSpec.size() - 1) : strSpec);
    fs::create_directories(file.parent_path());
    if (bFifo) {
        if (mkfifo(file.c_str(), 0600) != 0)
            throw std::system_error(errno, std::generic_category(), "mkfifo");
        return;
    }
    // Each regular file holds the same 29 bytes, which the size-limit test in the read-file tests
    // relies on.
    std::ofstream(file) << "From: a@example.org\r\n\r\nbody\r\n";
}

void CTempFolder::AddAll(const std::vector<std::string>& vecSpecs) {
    for (const std::string& strSpec : vecSpecs)
        Add(strSpec);
}

void CTempFolder::MakeUnreadable(std::string_view strRelative) {
    const std::string strPath = PathOf(strRelative);
    if (chmod(strPath.c_str(), 0) != 0)
        throw std::system_error(errno, std::generic_category(), "chmod");
    m_vecLocked.push_back(strPath);
}

bool RunWithFilePermissions(const std::function<bool()>& fn) {
    bool bResult = false;
    // capabilities belong to a thread: dropping them here leaves the test's own
    // thread as it was
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            // Only the effective set loses the two permission-override capabilities. If capget
            // fails, fn still runs with the thread's capabilities unchanged.
            for (const int nCap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                data[CAP_TO_INDEX(nCap)].effective &= ~CAP_TO_MASK(nCap);
            (void)syscall(SYS_capset, &header, data);
        }
        bResult = fn();
    });
    worker.join();
    return bResult;
}
