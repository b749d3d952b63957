/*
 * Finds and reads the messages of mailbox files using plain POSIX calls. Every open goes through
 * OpenRegularFile, which refuses anything but a regular file. Every read goes through ReadAt,
 * which retries interrupted reads and stops short only at end of file. IndexMailboxFile feeds the
 * file block by block to CMailboxIndexer, which keeps its line-start and From-line state across
 * blocks and records one span per message. ReadMailboxMessage later reads one span back, and
 * UnquoteMailboxMessage turns its bytes into the message.
 */
#include "mailbox_file.h"

#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view kFromLine = "From ";

// Opens a regular file for reading without ever waiting on a FIFO or device.
CFileDescriptor OpenRegularFile(int nFolderFd, const char* szPath, int& nError) {
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO; the descriptor is checked to
    // be a regular file only after it is open, so what is checked is what gets read.
    CFileDescriptor file(::openat(nFolderFd, szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    nError = 0;
    if (!file.IsValid()) {
        nError = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat fails, st stays zeroed and the error becomes EINVAL; a directory reports
        // EISDIR instead.
        nError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return CFileDescriptor();
    }
    return file;
}

// Reads up to nSize bytes at nOffset; the count read, or -1 on an error.
int64_t ReadAt(int nFd, char* pData, int64_t nSize, int64_t nOffset) {
    int64_t nHave = 0;
    // Loops because pread may return fewer bytes than asked: EINTR retries and 0 means end of
    // file, so a short count only means the file ended.
    while (nHave < nSize) {
        const ssize_t nRead = ::pread(nFd, pData + nHave, static_cast<size_t>(nSize - nHave), nOffset + nHave);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            return -1;
        if (nRead == 0)
            break;
        nHave += nRead;
    }
    return nHave;
}

bool StartsFromLine(const CFileDescriptor& file) {
    // Exactly the five bytes of "From " are read; a shorter file fails the size check and is not a
    // mailbox.
    char szHead[kFromLine.size()];
    return file.IsValid() && ReadAt(file.Get(), szHead, sizeof szHead, 0) == static_cast<int64_t>(sizeof szHead)
        && HeadStartsMailbox(std::string_view(szHead, sizeof szHead));
}

// Walks the file's bytes block by block, noting where each message starts and ends.
class CMailboxIndexer {
public:
    explicit CMailboxIndexer(std::vector<CMailboxSpan>& vecSpans) : m_vecSpans(vecSpans) {}

    // Takes the bytes of data, which start at file offset nBase. Returns how many of
    // them it took: fewer only at a line start too close to the block's end to tell
    // whether "From " follows (unless bLast), and those come again with the next block.
    size_t Take(std::string_view data, int64_t nBase, bool bLast) {
        size_t i = 0;
        while (i < data.size()) {
            // Inside a From line the rest up to its newline is skipped, and the message starts at
            // the byte after that newline, so the From line is never part of a span. A block
            // ending before the newline is taken whole and the state carries on.
            if (m_bInFromLine) {
                const void* pEnd = std::memchr(data.data() + i, '\n', data.size() - i);
                if (!pEnd)
                    return data.size();
                i = static_cast<size_t>(static_cast<const char*>(pEnd) - data.data()) + 1;
                m_bInFromLine = false;
                m_bLineStart = true;
                m_nMessageStart = nBase + static_cast<int64_t>(i);
                continue;
            }
            if (m_bLineStart) {
                // Example: a block ending in "\nFr" with more to come returns at the 'F', and
                // those two bytes open the next block, so a From line split across blocks is still
                // found.
                if (data.size() - i < kFromLine.size() && !bLast)
                    return i;
                m_bLineStart = false;
                if (data.substr(i).starts_with(kFromLine)) {
                    // The previous message ends right where this From line begins, so its span
                    // keeps the blank line before it, which UnquoteMailboxMessage drops later.
                    CloseMessage(nBase + static_cast<int64_t>(i));
                    m_bInFromLine = true;
                    i += kFromLine.size();
                    continue;
                }
            }
            const void* pEnd = std::memchr(data.data() + i, '\n', data.size() - i);
            if (!pEnd)
                return data.size();
            i = static_cast<size_t>(static_cast<const char*>(pEnd) - data.data()) + 1;
            m_bLineStart = true;
        }
        return i;
    }

    void Finish(int64_t nEnd) { CloseMessage(nEnd); }

private:
    void CloseMessage(int64_t nEnd) {
        // Bytes before the first From line have no start and make no span.
        if (m_nMessageStart >= 0)
            m_vecSpans.push_back(CMailboxSpan{m_nMessageStart, nEnd - m_nMessageStart});
        m_nMessageStart = -1;
    }

    std::vector<CMailboxSpan>& m_vecSpans;
    bool m_bLineStart = true;
    bool m_bInFromLine = false;
    int64_t m_nMessageStart = -1;  // -1: before the first "From " line, or inside one
};

// 1 MiB: the one block of memory indexing needs, whatever the file's size.
constexpr int64_t kIndexBlockBytes = int64_t{1} << 20;

}  // namespace

bool HeadStartsMailbox(std::string_view head) {
    return head.starts_with(kFromLine);
}

bool IsMailboxFileAt(int nFolderFd, const char* szName) {
    int nError = 0;
    return StartsFromLine(OpenRegularFile(nFolderFd, szName, nError));
}

bool IsMailboxFile(const std::string& strPath) {
    int nError = 0;
    return StartsFromLine(OpenRegularFile(AT_FDCWD, strPath.c_str(), nError));
}

bool IndexMailboxFile(const std::string& strPath, std::vector<CMailboxSpan>& vecSpans, int* pnError) {
    vecSpans.clear();
    int nError = 0;
    int& nSetError = pnError ? *pnError : nError;
    const CFileDescriptor file = OpenRegularFile(AT_FDCWD, strPath.c_str(), nSetError);
    if (!file.IsValid())
        return false;
    CMailboxIndexer indexer(vecSpans);
    std::string strBlock(static_cast<size_t>(kIndexBlockBytes), '\0');
    size_t nKept = 0;  // bytes at the block's start carried over from the last read
    int64_t nBase = 0;
    for (;;) {
        // Fresh bytes go after the kept ones, read at the file offset just past them.
        const int64_t nRead = ReadAt(file.Get(), strBlock.data() + nKept,
                                     kIndexBlockBytes - static_cast<int64_t>(nKept), nBase + static_cast<int64_t>(nKept));
        if (nRead < 0) {
            nSetError = errno;
            vecSpans.clear();
            return false;
        }
        const size_t nHave = nKept + static_cast<size_t>(nRead);
        // A read of 0 means end of file; that last call lets the indexer judge a final line start
        // even with fewer than five bytes left.
        const bool bLast = nRead == 0;
        const size_t nTaken = indexer.Take(std::string_view(strBlock.data(), nHave), nBase, bLast);
        nBase += static_cast<int64_t>(nTaken);
        nKept = nHave - nTaken;
        // Example: 1,048,576 bytes held and 1,048,574 taken: nBase grows by 1,048,574 and the two
        // kept bytes move to the block's start.
        std::memmove(strBlock.data(), strBlock.data() + nTaken, nKept);
        if (bLast) {
            // The last message runs to the end of the file's bytes.
            indexer.Finish(nBase + static_cast<int64_t>(nKept));
            return true;
        }
    }
}

void UnquoteMailboxMessage(std::string& strBytes) {
    // Drops one newline of the trailing blank line: "text\n\n" becomes "text\n", and the CRLF form
    // loses its last two bytes.
    if (strBytes.ends_with("\r\n\r\n"))
        strBytes.resize(strBytes.size() - 2);
    else if (strBytes.ends_with("\n\n"))
        strBytes.pop_back();
    size_t nWrite = 0;
    size_t nRead = 0;
    while (nRead < strBytes.size()) {
        size_t nEnd = strBytes.find('\n', nRead);
        nEnd = nEnd == std::string::npos ? strBytes.size() : nEnd + 1;
        const std::string_view line(strBytes.data() + nRead, nEnd - nRead);
        const size_t nQuotes = line.find_first_not_of('>');
        size_t nFrom = nRead;
        // Only a line of one or more ">" followed by "From " loses a byte: nQuotes 0 means no
        // quote, and npos means the line is all ">". Example: ">>From a" is written as ">From a".
        if (nQuotes != 0 && nQuotes != std::string_view::npos && line.substr(nQuotes).starts_with(kFromLine))
            ++nFrom;  // one ">" less
        // Writing never gets ahead of reading, since at most one byte per line is dropped, so
        // moving within the same string works front to back.
        if (nWrite != nFrom)
            std::memmove(strBytes.data() + nWrite, strBytes.data() + nFrom, nEnd - nFrom);
        nWrite += nEnd - nFrom;
        nRead = nEnd;
    }
    strBytes.resize(nWrite);
}

bool ReadMailboxMessage(const std::string& strPath, const CMailboxSpan& span, std::string& strBytes, int* pnError) {
    int nError = 0;
    int& nSetError = pnError ? *pnError : nError;
    strBytes.clear();
    const CFileDescriptor file = OpenRegularFile(AT_FDCWD, strPath.c_str(), nSetError);
    if (!file.IsValid())
        return false;
    // Sized to the span first; a file that shrank yields fewer bytes, and the string is cut to
    // what was read.
    strBytes.resize(static_cast<size_t>(span.Length));
    const int64_t nRead = ReadAt(file.Get(), strBytes.data(), span.Length, span.Offset);
    if (nRead < 0) {
        nSetError = errno;
        strBytes.clear();
        return false;
    }
    strBytes.resize(static_cast<size_t>(nRead));
    UnquoteMailboxMessage(strBytes);
    return true;
}
