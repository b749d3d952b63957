/*
 * Turns folder names into file names that are unique within one export and portable, and formats
 * the index that lists the files. MakeSafeStem keeps ASCII letters, digits, "-", "_", "." and
 * whole well-formed multi-byte UTF-8 characters, and maps each other byte to "_" (a backslash to
 * "-"). CDxlFileNamer remembers every name it hands out in lower case, starting with the no-folder
 * and index names, and on a clash adds "-2", "-3" and so on. FormatDxlIndex writes one
 * tab-separated line per entry.
 */
#include "notes/dxl/dxl_file_names.h"

#include "platform/ascii_case.h"

#include "notes/dxl/dxl_xml.h"

#include <array>

namespace {

// Longest stem, in bytes; long enough for deep folder names, short enough for any
// file system once ".dxl" and a number are added.
constexpr size_t kMaxStemBytes = 120;

bool IsDeviceName(std::string_view stem)
{
    // The whole stem is lowered and compared, so "Con" matches but "con.x" does not.
    static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
    const std::string strLower = ToLowerAscii(stem);
    for (const std::string_view name : kPlain)
        if (strLower == name)
            return true;
    // Exactly three letters and one digit: "Lpt3" gives true, "com10" is five bytes and gives
    // false.
    return strLower.size() == 4 && (strLower.starts_with("com") || strLower.starts_with("lpt")) && strLower[3] >= '0'
        && strLower[3] <= '9';
}

// Length of the well-formed UTF-8 character at text[nPos] (0 when ill-formed).
size_t Utf8CharLength(std::string_view text, size_t nPos)
{
    const auto b = static_cast<unsigned char>(text[nPos]);
    // The lead byte gives the expected length (0xC3 gives 2, 0xE2 gives 3); a stray continuation
    // byte or 0xF8 and above gives 0, and IsWellFormedUtf8 then rejects overlong forms, surrogates
    // and bad continuation bytes.
    const size_t nLength = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (nLength == 0 || nPos + nLength > text.size() || !IsWellFormedUtf8(text.substr(nPos, nLength)))
        return 0;
    return nLength;
}

std::string MakeSafeStem(std::string_view strFolderName)
{
    std::string strStem;
    for (size_t i = 0; i < strFolderName.size();) {
        const char c = strFolderName[i];
        // 0 marks an ill-formed byte; it then falls to the ASCII test, fails it as a non-ASCII
        // byte and becomes "_".
        const size_t nLength = Utf8CharLength(strFolderName, i);
        std::string_view piece;
        if (nLength > 1) {
            piece = strFolderName.substr(i, nLength);
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                   || c == '_' || c == '.') {
            piece = strFolderName.substr(i, 1);
        } else {
            // "Archive\Inbox" gives "Archive-Inbox"; a space gives "_".
            piece = c == '\\' ? "-" : "_";  // a level of the folder name becomes a dash
        }
        // The stem stops before a piece would pass 120 bytes, so a multi-byte character is never
        // cut in half.
        if (strStem.size() + piece.size() > kMaxStemBytes)
            break;
        strStem += piece;
        // An ill-formed byte is consumed alone, so each one yields exactly one "_".
        i += nLength == 0 ? 1 : nLength;
    }
    if (strStem.empty())
        strStem = "folder";
    if (strStem.front() == '.')
        strStem.front() = '_';  // no hidden files
    // The loop ends because the front is no longer a dot: "..." becomes "_.." and then "___".
    while (strStem.back() == '.')
        strStem.back() = '_';
    // This is tested after the dot repair, so "CON" becomes "CON_".
    if (IsDeviceName(strStem))
        strStem += '_';
    return strStem;
}

} // namespace

CDxlFileNamer::CDxlFileNamer()
{
    // These names are reserved in lower case, so a folder named "no-folder" gets
    // "no-folder-2.dxl".
    m_setUsed.insert(std::string(kDxlNoFolderFileName));
    m_setUsed.insert(std::string(kDxlIndexFileName));
}

std::string CDxlFileNamer::MakeFileName(std::string_view strFolderName)
{
    const std::string strStem = MakeSafeStem(strFolderName);
    std::string strName = strStem + ".dxl";
    // The test ignores case: after "inbox.dxl", a folder "Inbox" gets "Inbox-2.dxl", and a third
    // gets "Inbox-3.dxl".
    for (int n = 2; m_setUsed.contains(ToLowerAscii(strName)); ++n)
        strName = strStem + "-" + std::to_string(n) + ".dxl";
    m_setUsed.insert(ToLowerAscii(strName));
    return strName;
}

std::string FormatDxlIndex(const std::vector<CDxlIndexEntry>& entries)
{
    std::string strOut = "# file\tdocuments\tfolder\n";
    for (const CDxlIndexEntry& entry : entries) {
        strOut += entry.FileName + '\t' + std::to_string(entry.DocumentCount) + '\t';
        for (const char c : entry.FolderName) {
            // Tabs, line feeds and other control bytes, and DEL, become the three bytes of U+FFFD,
            // so a folder name cannot add a column or a line.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                strOut += "\xEF\xBF\xBD";
            else
                strOut += c;
        }
        strOut += '\n';
    }
    return strOut;
}
