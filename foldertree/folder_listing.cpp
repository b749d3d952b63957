/*
 * Decides which directory entries count as message files, mailbox files or sub-folders, and lists
 * a folder's messages or its sub-folders. Entries come from CDirectoryHandle. d_type settles most
 * of them, and a stat through fstatat that follows links settles links and untyped entries. Under
 * the AnyMessage rule, a file without the ".eml" name is opened and its first 64 KiB are judged by
 * HeadReadsAsMessage. A listing that fails empties its results and returns false. Names are sorted
 * by their bytes, so callers see a stable order.
 */
#include "folder_listing.h"

#include "folder_listing_p.h"
#include "mailbox_file.h"

#include "platform/ascii_case.h"
#include "platform/directory_handle.h"
#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

// The entry's status with symbolic links followed; false for a dangling link or
// an entry that vanished since the listing.
bool StatEntry(const CDirectoryHandle& folder, const char* szName, struct stat& st) {
    return fstatat(folder.Fd(), szName, &st, 0) == 0;
}

// d_type saves a stat for most entries; links and file systems that do not fill
// it in need one.
bool IsRegularFileEntry(const CDirectoryHandle& folder, const dirent& entry) {
    if (entry.d_type == DT_REG)
        return true;
    // Directories, FIFOs, sockets and devices are refused here without a stat.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return StatEntry(folder, entry.d_name, st) && S_ISREG(st.st_mode);
}

}  // namespace

bool IsEmlFileName(std::string_view strName) {
    return EndsWithNoCase(strName, ".eml");
}

std::string JoinFolderPath(std::string_view strFolder, std::string_view strName) {
    if (strName.empty())
        return std::string(strFolder);
    if (strFolder.empty())
        return std::string(strName);
    std::string strPath(strFolder);
    // Example: "a/" and "b" give "a/b", and "a" and "b" give "a/b" too.
    if (strPath.back() != '/')
        strPath += '/';
    strPath += strName;
    return strPath;
}

std::string TrimFolderPath(std::string_view strFolderPath) {
    const auto nLast = strFolderPath.find_last_not_of('/');
    if (nLast == std::string_view::npos)
        return strFolderPath.empty() ? std::string() : std::string("/");
    return std::string(strFolderPath.substr(0, nLast + 1));
}

namespace {

bool IsEmlFileEntry(const CDirectoryHandle& folder, const dirent& entry) {
    // The name is tested first, so entries whose names do not end in ".eml" never cost a stat.
    return IsEmlFileName(entry.d_name) && IsRegularFileEntry(folder, entry);
}

// Enough for the header blocks of real mail, long Received chains included.
constexpr size_t kMessageHeadBytes = 64 * 1024;

// Whether the regular file szName of folder reads as a message. Opened without
// blocking and checked again after opening, so that nothing swapped in meanwhile (a
// FIFO) can hold the listing up.
bool FileHeadReadsAsMessage(const CDirectoryHandle& folder, const char* szName) {
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer, and the
    // fstat after it refuses anything that is not a regular file.
    const int nFd = ::openat(folder.Fd(), szName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (nFd < 0)
        return false;
    const CFileDescriptor file(nFd);
    struct stat st {};
    if (::fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string strHead(kMessageHeadBytes, '\0');
    size_t nHave = 0;
    // Reads until the buffer is full or the file ends. EINTR is retried, and any other read error
    // ends the loop with the bytes read so far.
    while (nHave < strHead.size()) {
        const ssize_t nRead = ::read(nFd, strHead.data() + nHave, strHead.size() - nHave);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        nHave += static_cast<size_t>(nRead);
    }
    // A file shorter than 64 KiB is judged on exactly its own bytes.
    strHead.resize(nHave);
    return HeadReadsAsMessage(strHead);
}

// Whether the regular file of this entry is a message file by the rule.
bool IsMessageFile(const CDirectoryHandle& folder, const char* szName, EMessageFileRule rule) {
    // A ".eml" name is enough under either rule; only other names are opened, and only under
    // AnyMessage.
    return IsEmlFileName(szName) || (rule == EMessageFileRule::AnyMessage && FileHeadReadsAsMessage(folder, szName));
}

}  // namespace

bool HeadReadsAsMessage(std::string_view head) {
    bool bKeyField = false;
    bool bAnyField = false;
    size_t nStart = 0;
    // Walks the lines of the header block until a blank line or the end of the bytes. Example:
    // "From: a\r\nX: b\r\n\r\nbody" yields the fields From and X, then stops at the blank line and
    // returns true.
    while (nStart < head.size()) {
        size_t nEnd = head.find('\n', nStart);
        const bool bLastLine = nEnd == std::string_view::npos;
        if (bLastLine)
            nEnd = head.size();
        std::string_view line = head.substr(nStart, nEnd - nStart);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        nStart = nEnd + 1;
        // A blank line closes the header block; the result depends on what was seen before it.
        if (line.empty())
            break;
        if (line[0] == ' ' || line[0] == '\t') {
            // A folded line before any field cannot continue anything, so the head is refused.
            if (!bAnyField)
                return false;
            continue;
        }
        const size_t nColon = line.find(':');
        // the head may end inside a line: a cut last line is not held against it
        if (nColon == std::string_view::npos && bLastLine && head.size() >= kMessageHeadBytes)
            break;
        // A line without a colon, or with an empty name such as ": x", means the bytes are not a
        // header block.
        if (nColon == 0 || nColon == std::string_view::npos)
            return false;
        const std::string_view name = line.substr(0, nColon);
        // Example: "Subject : x" is refused because its name "Subject " holds a blank.
        if (!std::all_of(name.begin(), name.end(), [](char ch) { return ch > ' ' && ch < 0x7F; }))
            return false;
        bAnyField = true;
        for (const std::string_view key : {"From", "Date", "Subject", "Message-ID"})
            bKeyField = bKeyField || EqualsNoCase(name, key);
    }
    return bAnyField && bKeyField;
}

int FolderHasEmlFiles(const std::string& strFolderPath, const std::string& strName) {
    CDirectoryHandle folder = CDirectoryHandle::Open(JoinFolderPath(strFolderPath, strName));
    if (!folder.IsValid())
        return 0;
    bool bFailed = false;
    // bFailed is not looked at: whatever ends the listing, having found no message file means 0.
    while (const dirent* pEntry = folder.ReadEntry(bFailed)) {
        if (IsEmlFileEntry(folder, *pEntry))
            return 1;
    }
    return 0;
}

bool ListEmlFiles(const std::string& strFolderPath, std::vector<std::string>& vecNames, int* pnError) {
    return ListMessageFiles(strFolderPath, EMessageFileRule::EmlName, vecNames, pnError);
}

bool ListMessageFiles(const std::string& strFolderPath, EMessageFileRule rule, std::vector<std::string>& vecNames,
                      int* pnError) {
    vecNames.clear();
    int nError = 0;
    // Points at the caller's slot when one is given, else at a local, so the code below writes the
    // error in one place only.
    int& nSetError = pnError ? *pnError : nError;
    nSetError = 0;
    CDirectoryHandle folder = CDirectoryHandle::Open(strFolderPath);
    if (!folder.IsValid()) {
        // Reports errno as the failed open left it.
        nSetError = errno;
        return false;
    }
    bool bFailed = false;
    while (const dirent* pEntry = folder.ReadEntry(bFailed)) {
        // Under EmlName the name is tested before any stat. Under AnyMessage the entry must be a
        // regular file before it is opened.
        const bool bMessage = rule == EMessageFileRule::EmlName
            ? IsEmlFileEntry(folder, *pEntry)
            : IsRegularFileEntry(folder, *pEntry) && IsMessageFile(folder, pEntry->d_name, rule);
        if (bMessage)
            vecNames.emplace_back(pEntry->d_name);
    }
    // A listing that breaks off halfway gives no partial names.
    if (bFailed) {
        nSetError = errno;
        vecNames.clear();
        return false;
    }
    // std::string ordering compares bytes, matching the "sorted by their bytes" rule.
    std::sort(vecNames.begin(), vecNames.end());
    return true;
}

bool GetFolderIdentity(const std::string& strFolderPath, CFolderIdentity& identity) {
    struct stat st {};
    // stat follows links, so a link to a folder gets the identity of the folder it leads to.
    if (stat(strFolderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    identity = CFolderIdentity{st.st_dev, st.st_ino};
    return true;
}

bool ListSubfolders(const std::string& strFolderPath, std::vector<CSubfolderEntry>& vecFolders) {
    bool bHasEmlFiles = false;
    // Uses the full listing and discards the message-file flag.
    return ListFolderEntries(strFolderPath, bHasEmlFiles, vecFolders);
}

bool ListFolderEntries(const std::string& strFolderPath, bool& bHasEmlFiles,
                       std::vector<CSubfolderEntry>& vecFolders, int64_t* pnSkippedFiles, EMessageFileRule rule) {
    vecFolders.clear();
    bHasEmlFiles = false;
    int64_t nSkipped = 0;
    if (pnSkippedFiles)
        *pnSkippedFiles = 0;
    CDirectoryHandle folder = CDirectoryHandle::Open(strFolderPath);
    if (!folder.IsValid())
        return false;
    bool bFailed = false;
    while (const dirent* pEntry = folder.ReadEntry(bFailed)) {
        if (IsDotOrDotDot(pEntry->d_name))
            continue;
        // a regular file is a message, a mailbox (a folder of its messages) or left out
        const auto takeFile = [&](const char* szName) {
            if (IsMessageFile(folder, szName, rule)) {
                bHasEmlFiles = true;
                return;
            }
            struct stat st {};
            if (IsMailboxFileAt(folder.Fd(), szName) && StatEntry(folder, szName, st)) {
                vecFolders.push_back(CSubfolderEntry{szName, CFolderIdentity{st.st_dev, st.st_ino}, true});
                return;
            }
            ++nSkipped;
        };
        // A plain regular file is taken without a stat.
        if (pEntry->d_type == DT_REG) {
            takeFile(pEntry->d_name);
            continue;
        }
        // FIFOs, sockets and devices are left out and are not counted as skipped.
        if (pEntry->d_type != DT_DIR && pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
            continue;
        struct stat st {};
        // A dangling link, or an entry that has vanished since the listing, is dropped silently.
        if (!StatEntry(folder, pEntry->d_name, st))
            continue;
        if (S_ISREG(st.st_mode)) {
            takeFile(pEntry->d_name);
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            continue;
        // The identity comes from the followed stat, so a link to a folder and the folder itself
        // compare equal in the scan's visited set.
        vecFolders.push_back(CSubfolderEntry{pEntry->d_name, CFolderIdentity{st.st_dev, st.st_ino}});
    }
    // A failure clears both results; *pnSkippedFiles stays at the 0 it was set to.
    if (bFailed) {
        vecFolders.clear();
        bHasEmlFiles = false;
        return false;
    }
    if (pnSkippedFiles)
        *pnSkippedFiles = nSkipped;
    std::sort(vecFolders.begin(), vecFolders.end(),
              [](const CSubfolderEntry& a, const CSubfolderEntry& b) { return a.Name < b.Name; });
    return true;
}
