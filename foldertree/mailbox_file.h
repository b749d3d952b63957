// Mailbox files: many messages in one file, each introduced by a line that starts
// with "From " (the form mail clients export). Such a file stands for a folder of its
// messages: the folder tree shows it as a folder named after the file, and the
// message scan reads its messages one by one.
//
// Reading follows the mboxrd rules: every line starting with "From " begins a new
// message (that line itself is not part of it), and a line of one or more ">"
// followed by "From " loses one ">". An mboxo file reads the same way, except that a
// body line that really began with ">From " (which mboxo cannot tell from a quoted
// one) loses its ">" too. The blank line a writer puts before the next "From " line
// is not part of the message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when head (the first bytes of a file) starts with "From ".
[[nodiscard]] bool HeadStartsMailbox(std::string_view head);

// Whether the regular file szName of the folder open as nFolderFd starts with
// "From ". Opened without blocking and checked to be a regular file once open, so
// that nothing swapped in (a FIFO) holds the caller up.
[[nodiscard]] bool IsMailboxFileAt(int nFolderFd, const char* szName);

// The same for the file at strPath (links followed).
[[nodiscard]] bool IsMailboxFile(const std::string& strPath);

// Where one message lies in its mailbox file: its bytes from Offset, up to but not
// including the next "From " line (or the end of the file).
struct CMailboxSpan {
    int64_t Offset = 0;
    int64_t Length = 0;
};

// Finds the messages of the mailbox file at strPath by reading it once in blocks:
// memory holds one block and the spans, never the whole file. False, with vecSpans
// empty and *pnError (when given) holding the errno, when the file cannot be read
// or is not a regular file.
[[nodiscard]] bool IndexMailboxFile(const std::string& strPath, std::vector<CMailboxSpan>& vecSpans,
                                    int* pnError = nullptr);

// Turns the bytes of one span into the message: the blank line before the next
// "From " line dropped, ">From " lines unquoted. Works in place.
void UnquoteMailboxMessage(std::string& strBytes);

// Reads the bytes of span from the mailbox file at strPath into strBytes (reused
// from call to call) and unquotes them. False, with *pnError (when given) holding
// the errno, when the file cannot be read; a file that shrank gives what is left.
[[nodiscard]] bool ReadMailboxMessage(const std::string& strPath, const CMailboxSpan& span, std::string& strBytes,
                                      int* pnError = nullptr);
