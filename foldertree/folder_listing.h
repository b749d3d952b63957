// Which entries of a source folder count as messages and as sub-folders.
//
// Paths and names are the system's native byte strings: no encoding is assumed
// (a name need not be valid UTF-8); the display layer converts them. Paths are
// joined with "/".
//
// One rule decides what a message file is, for the folder tree, the scan of a
// folder and the conversion alike: a name ending in ".eml" (ASCII letters in any
// case), standing for a regular file. A symbolic link counts when it leads to a
// regular file. Folders, FIFOs, sockets and devices never count, whatever their
// name, so nothing ever opens a FIFO and blocks on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which regular files count as messages.
enum class EMessageFileRule {
    EmlName,     // a name ending in ".eml" (the default)
    // also any file whose head reads as a message (HeadReadsAsMessage): Maildir files,
    // ".msg", ".txt" or files without an extension
    AnyMessage,
};

// The first bytes of a file read as a message: lines of header fields ("Name:" with
// a name of printable ASCII without blanks, or a folded line that starts with a blank)
// up to the first blank line (or the end of the bytes), at least one field, and among
// them at least one of From, Date, Subject and Message-ID (in any case).
[[nodiscard]] bool HeadReadsAsMessage(std::string_view head);

// True when strName ends in ".eml", ignoring the case of ASCII letters; ".eml"
// itself matches. The name alone decides; the entry's type is not looked at.
[[nodiscard]] bool IsEmlFileName(std::string_view strName);

// strFolder and strName joined by one "/": no "/" is doubled when strFolder
// already ends in one, an empty strName gives strFolder unchanged, and an empty
// strFolder gives strName.
[[nodiscard]] std::string JoinFolderPath(std::string_view strFolder, std::string_view strName);

// A folder path as typed, without its trailing "/" characters; "/" (or "//"...)
// stays "/", and an empty path stays empty.
[[nodiscard]] std::string TrimFolderPath(std::string_view strFolderPath);

// 1 when the folder strFolderPath/strName (strName empty: strFolderPath itself)
// directly holds at least one message file, else 0. A folder that cannot be
// listed holds none. Stops at the first message file found.
[[nodiscard]] int FolderHasEmlFiles(const std::string& strFolderPath, const std::string& strName);

// The names of the message files directly inside strFolderPath, sorted by their
// bytes. Returns false, with vecNames empty, when the folder cannot be listed
// (missing, not readable, a path the system refuses as too long) or when reading
// it fails before its end.
// *pnError, when given, receives the errno of the failure (0 when listed).
[[nodiscard]] bool ListEmlFiles(const std::string& strFolderPath, std::vector<std::string>& vecNames,
                                int* pnError = nullptr);
// The same by rule: with EMessageFileRule::AnyMessage every regular file whose name
// ends in ".eml" or whose first bytes read as a message (each other file is opened and
// its head read).
[[nodiscard]] bool ListMessageFiles(const std::string& strFolderPath, EMessageFileRule rule,
                                    std::vector<std::string>& vecNames, int* pnError = nullptr);
