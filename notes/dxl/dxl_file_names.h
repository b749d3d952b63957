#pragma once
// Names of the exported files and the index that lists them. The files are often
// copied to the machine where Notes runs, so names are safe there too: ASCII letters,
// digits, "-", "_" and "." only (any other character becomes "_"; the folder's real
// name travels in the index and in each document); unique ignoring ASCII case; never a
// device name such as "CON".

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kDxlIndexFileName = "index.txt";
// The file of the documents that are in no folder.
inline constexpr std::string_view kDxlNoFolderFileName = "no-folder.dxl";

class CDxlFileNamer {
public:
    CDxlFileNamer();

    // A new file name ending in ".dxl" for the folder of this full name ("Archive\Inbox"
    // gives "Archive-Inbox.dxl"; a second folder of the same safe name "Archive-Inbox-2.dxl").
    [[nodiscard]] std::string MakeFileName(std::string_view strFolderName);
    // The name of part nPart (from 1) of a folder written in several files: part 1 is
    // MakeFileName, part 2 of "Inbox" "Inbox-part2.dxl".
    [[nodiscard]] std::string MakePartFileName(std::string_view strFolderName, int nPart);

private:
    std::set<std::string> m_setUsed;  // lower-case names handed out
};

struct CDxlIndexEntry {
    std::string FileName;
    std::string FolderName;  // "" for the documents in no folder
    int64_t DocumentCount = 0;
};

// The index text: a heading line, then one line per file, "FILE<TAB>COUNT<TAB>FOLDER",
// LF line ends; control characters of a folder name shown as U+FFFD so each entry
// stays one line; the folder column of the file of the documents in no folder is
// empty (a folder's own name never is).
[[nodiscard]] std::string FormatDxlIndex(const std::vector<CDxlIndexEntry>& entries);
