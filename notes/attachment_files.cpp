/*
 * Writes mail attachments to disk and judges whether they are programs. ListStoredAttachments
 * pairs each attachment with its name, MakeFolderEntryName turns that name into a single folder
 * entry, and WriteUniqueFileAt writes the bytes as a new file under it or under a numbered variant
 * from NumberedFileName. Writes go through openat on an open folder descriptor with O_EXCL and
 * O_NOFOLLOW, so an existing file or link under that name makes the open fail rather than be
 * written through. SaveAttachmentAs replaces an existing file only by renaming a fully written
 * temporary copy over it. IsExecutableAttachment flags a part when its extension, its media type
 * or its first bytes match, any one of them being enough.
 */
#include "notes/attachment_files.h"

#include "mail/attachment_names.h"
#include "mail/attachment_naming.h"
#include "platform/ascii_case.h"
#include "platform/file_descriptor.h"
#include "platform/private_folder.h"
#include "platform/utf_convert.h"
#include "platform/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Extensions of files that the desktop runs, or hands to an interpreter or installer,
// when asked to open them.
constexpr std::string_view kProgramExtensions[] = {
    "app",  "appimage", "apk", "bash", "bat",  "cmd", "com",     "command", "cpl", "csh", "deb", "desktop", "dmg", "exe",
    "hta",  "inf",      "jar", "js",   "jse",  "ksh", "lnk",     "msc",     "msi", "msp", "pif", "pkg",     "pl",  "ps1",
    "psm1", "py",       "rb",  "reg",  "rpm",  "run", "scr",     "sh",      "vb",  "vbe", "vbs", "wsf"};

// Compared whole against the media type after it is cut at ';', lowered and trimmed of spaces and
// tabs, so parameters and letter case do not hide a match.
constexpr std::string_view kProgramMediaTypes[] = {
    "application/hta",
    "application/java-archive",
    "application/javascript",
    "application/vnd.debian.binary-package",
    "application/vnd.microsoft.portable-executable",
    "application/x-bat",
    "application/x-csh",
    "application/x-desktop",
    "application/x-dosexec",
    "application/x-elf",
    "application/x-executable",
    "application/x-java-archive",
    "application/x-javascript",
    "application/x-mach-binary",
    "application/x-ms-installer",
    "application/x-ms-shortcut",
    "application/x-msdos-program",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-perl",
    "application/x-rpm",
    "application/x-sh",
    "application/x-shellscript",
    "text/javascript",
    "text/x-python",
    "text/x-shellscript",
};

// How programs begin: ELF, DOS/Windows "MZ", a script's "#!", Mach-O (both orders and
// fat binaries).
constexpr std::string_view kProgramMagic[] = {
    std::string_view("\x7F" "ELF", 4), "MZ", "#!",
    std::string_view("\xFE\xED\xFA\xCE", 4), std::string_view("\xFE\xED\xFA\xCF", 4),
    std::string_view("\xCF\xFA\xED\xFE", 4), std::string_view("\xCA\xFE\xBA\xBE", 4)};

constexpr std::string_view kFallbackEntryName = "attachment";
// The byte length that NumberedFileName keeps its numbered names within.
constexpr size_t kMaxFileNameBytes = 255;
// How many names WriteUniqueFileAt tries, the plain name counting as the first, before giving up
// with EEXIST.
constexpr int kMaxNumberedNames = 10000;

bool HasProgramExtension(std::u16string_view strName)
{
    // Lowered after conversion to UTF-8, so only ASCII letters change case and "RUN.EXE" matches
    // "exe".
    std::string strLower = ToLowerAscii(Utf16ToUtf8(strName));
    // Windows drops trailing dots and blanks: "run.exe. " is "run.exe" there
    while (!strLower.empty() && (strLower.back() == '.' || strLower.back() == ' ' || strLower.back() == '_'))
        strLower.pop_back();
    const size_t nDot = strLower.rfind('.');
    if (nDot == std::string::npos)
        return false;
    // The text after the last dot, so "a.tar.sh" is judged by "sh"; a name with no dot has no
    // extension and is never flagged here.
    const std::string_view extension = std::string_view(strLower).substr(nDot + 1);
    return std::ranges::find(kProgramExtensions, extension) != std::end(kProgramExtensions);
}

bool HasProgramMediaType(std::string_view strMediaType)
{
    // Example: " Application/X-SH ; charset=x" is cut to " Application/X-SH ", lowered, then
    // trimmed to "application/x-sh", which matches.
    std::string strType = ToLowerAscii(strMediaType.substr(0, strMediaType.find(';')));
    const size_t nFirst = strType.find_first_not_of(" \t");
    const size_t nLast = strType.find_last_not_of(" \t");
    // A type that is all blanks becomes empty, which matches no entry.
    strType = nFirst == std::string::npos ? std::string() : strType.substr(nFirst, nLast - nFirst + 1);
    return std::ranges::find(kProgramMediaTypes, strType) != std::end(kProgramMediaTypes);
}

bool StartsAsProgram(std::string_view bytes)
{
    // A prefix test, so empty bytes never match and two bytes suffice for "MZ" or "#!".
    return std::ranges::any_of(kProgramMagic, [&](std::string_view magic) { return bytes.starts_with(magic); });
}

std::string JoinPath(std::string_view strFolder, std::string_view strName)
{
    std::string strPath(strFolder);
    // A '/' is added only when the folder does not already end with one, so "dir/" and "dir" both
    // give "dir/name".
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    strPath += strName;
    return strPath;
}

// Makes strName in the folder open as nFolderFd, new, with the bytes. Returns 0 or the
// errno; a file that could not be finished is removed.
int WriteNewFileAt(int nFolderFd, const std::string& strName, std::string_view bytes, mode_t nMode)
{
    // O_EXCL makes an existing name fail with EEXIST instead of being truncated, which
    // WriteUniqueFileAt relies on to move to the next number.
    CFileDescriptor file(
        ::openat(nFolderFd, strName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, nMode));
    if (!file.IsValid())
        return errno;
    int nError = WriteAll(file.Get(), bytes);
    // The error that Reset reports also counts as a failure, so a file whose final step fails is
    // removed as well.
    if (nError == 0)
        nError = file.Reset();
    if (nError != 0) {
        // Reset runs before unlinkat, so the descriptor is dealt with before the name is removed.
        file.Reset();
        (void)::unlinkat(nFolderFd, strName.c_str(), 0);
    }
    return nError;
}

// The same under strName or the first numbered name that is free; strWritten receives
// the name used.
int WriteUniqueFileAt(int nFolderFd, const std::string& strName, std::string_view bytes, mode_t nMode,
                      std::string& strWritten)
{
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        strWritten = NumberedFileName(strName, n);
        const int nError = WriteNewFileAt(nFolderFd, strWritten, bytes, nMode);
        // Only a taken name moves on to the next number; any other error stops at once and is
        // returned.
        if (nError != EEXIST)
            return nError;
    }
    // After every numbered name has been tried, strWritten holds the last one tried.
    return EEXIST;
}

CFileDescriptor OpenFolder(const std::string& strFolder)
{
    // An empty folder means the current directory.
    return CFileDescriptor(::open(strFolder.empty() ? "." : strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The length of the longest prefix of text of at most nBytes bytes that does not cut a
// UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t nBytes)
{
    if (nBytes >= text.size())
        return text.size();
    // Steps back over continuation bytes (10xxxxxx) so that the cut falls before a lead byte: for
    // "a\xC3\xA9" with nBytes 2, text[2] is a continuation byte, so 1 is returned.
    while (nBytes > 0 && (static_cast<unsigned char>(text[nBytes]) & 0xC0) == 0x80)
        --nBytes;
    return nBytes;
}

} // namespace

std::vector<CStoredAttachment> ListStoredAttachments(const CMailRecord& record)
{
    std::vector<std::u16string> vecNames = MakeAttachmentNames(record.Attachments);
    std::vector<CStoredAttachment> vecStored;
    vecStored.reserve(record.Attachments.size());
    // Pairs names with attachments by index, so MakeAttachmentNames must give at least one name
    // per attachment.
    for (size_t i = 0; i < record.Attachments.size(); ++i) {
        const CMailAttachment& attachment = record.Attachments[i];
        vecStored.push_back(CStoredAttachment{std::move(vecNames[i]), attachment.MediaType, attachment.Bytes});
    }
    return vecStored;
}

bool IsExecutableAttachment(std::u16string_view strName, std::string_view strMediaType, std::string_view bytes)
{
    return HasProgramExtension(strName) || HasProgramMediaType(strMediaType) || StartsAsProgram(bytes);
}

bool HasExecuteBits(int nFd)
{
    struct stat info {};
    // A failed fstat counts as executable, and so does any one of the owner, group or other
    // execute bits.
    return ::fstat(nFd, &info) != 0 || (info.st_mode & 0111) != 0;
}

std::string MakeFolderEntryName(std::u16string_view strName)
{
    std::string strEntry = Utf16ToUtf8(MakeSafeFileName(strName));
    // Anything that would not be exactly one entry inside the folder, or that cannot pass as a C
    // string, falls back to "attachment".
    if (strEntry.empty() || strEntry == "." || strEntry == ".." || strEntry.find('/') != std::string::npos
        || strEntry.find('\0') != std::string::npos)
        return std::string(kFallbackEntryName);
    return strEntry;
}

std::string NumberedFileName(std::string_view strName, int n)
{
    if (n <= 1)
        return std::string(strName);
    const std::string strNumber = " (" + std::to_string(n) + ")";
    // the number goes before the extension; a name that is only an extension keeps it whole
    size_t nDot = strName.rfind('.');
    // A leading dot, as in ".bashrc", is part of the stem, giving ".bashrc (2)"; "report.pdf" with
    // n 3 gives "report (3).pdf".
    if (nDot == std::string_view::npos || nDot == 0)
        nDot = strName.size();
    std::string_view stem = strName.substr(0, nDot);
    std::string_view extension = strName.substr(nDot);
    // An extension longer than half the limit once the number is added is left out of the result
    // entirely, not kept in the stem.
    if (extension.size() + strNumber.size() > kMaxFileNameBytes / 2)
        extension = {};  // an extension too long to keep is no extension
    // The room left for the stem, which is then cut at a UTF-8 boundary, so the numbered name
    // stays within 255 bytes.
    const size_t nRoom = kMaxFileNameBytes - strNumber.size() - extension.size();
    stem = stem.substr(0, Utf8PrefixLength(stem, nRoom));
    return std::string(stem) + strNumber + std::string(extension);
}

std::string WritePrivateCopy(const std::string& strFolder, std::u16string_view strName, std::string_view bytes,
                             std::string& strError)
{
    const CFileDescriptor folder = OpenPrivateFolder(strFolder);
    if (!folder.IsValid()) {
        strError = std::string("the private folder cannot be used: ") + std::strerror(errno);
        return {};
    }
    std::string strWritten;
    // Mode 0400 makes the copy readable by its owner only, and numbering keeps an existing copy of
    // the same name intact.
    if (const int nError = WriteUniqueFileAt(folder.Get(), MakeFolderEntryName(strName), bytes, 0400, strWritten)) {
        strError = std::strerror(nError);
        return {};
    }
    return JoinPath(strFolder, strWritten);
}

ESaveResult SaveAttachmentAs(const std::string& strPath, std::string_view bytes, bool bOverwrite, std::string& strError)
{
    const size_t nSlash = strPath.rfind('/');
    // "/a.txt" gives the folder "/" and "a.txt" gives the empty folder, which OpenFolder opens as
    // the current directory.
    const std::string strFolder = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash == 0 ? 1 : nSlash);
    const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    // A path that ends in '/' leaves an empty name and is refused here.
    if (strName.empty() || strName == "." || strName == "..") {
        strError = "not a file name";
        return ESaveResult::Failed;
    }
    const CFileDescriptor folder = OpenFolder(strFolder);
    if (!folder.IsValid()) {
        strError = std::strerror(errno);
        return ESaveResult::Failed;
    }
    if (!bOverwrite) {
        // Without overwrite the open is exclusive, so an existing file is reported as Exists and
        // left untouched.
        const int nError = WriteNewFileAt(folder.Get(), strName, bytes, 0666);
        if (nError == EEXIST)
            return ESaveResult::Exists;
        strError = nError != 0 ? std::strerror(nError) : "";
        return nError == 0 ? ESaveResult::Saved : ESaveResult::Failed;
    }
    // written whole beside it first, so that a failure leaves the old file as it was
    std::string strPart;
    // The temporary copy is hidden and numbered when taken: "a.txt" gives ".a.txt.part", then
    // ".a.txt (2).part".
    if (const int nError = WriteUniqueFileAt(folder.Get(), "." + strName + ".part", bytes, 0666, strPart)) {
        strError = std::strerror(nError);
        return ESaveResult::Failed;
    }
    // Both names are in the same folder, so renameat replaces the old file in one step; on failure
    // the temporary copy is removed.
    if (::renameat(folder.Get(), strPart.c_str(), folder.Get(), strName.c_str()) != 0) {
        strError = std::strerror(errno);
        (void)::unlinkat(folder.Get(), strPart.c_str(), 0);
        return ESaveResult::Failed;
    }
    return ESaveResult::Saved;
}

bool SaveAllAttachments(const std::string& strFolder, const std::vector<CStoredAttachment>& vecAttachments,
                        std::vector<std::string>& vecPaths, std::string& strError)
{
    // Emptied first; when the loop stops at a failure, the files written before it stay on disk
    // and their paths stay in vecPaths.
    vecPaths.clear();
    const CFileDescriptor folder = OpenFolder(strFolder);
    if (!folder.IsValid()) {
        strError = std::strerror(errno);
        return false;
    }
    for (const CStoredAttachment& attachment : vecAttachments) {
        const std::string strName = MakeFolderEntryName(attachment.Name);
        std::string strWritten;
        // Numbered names keep apart attachments whose entry names are the same.
        if (const int nError = WriteUniqueFileAt(folder.Get(), strName, attachment.Bytes, 0666, strWritten)) {
            strError = strName + ": " + std::strerror(nError);
            return false;
        }
        vecPaths.push_back(JoinPath(strFolder, strWritten));
    }
    return true;
}
