// Attachments taken out of a message as files: a private read-only copy to open with
// the desktop's application, and copies saved where the user chose. The bytes are
// the ones the database stores for the attachment, under the name it stores it by.
#pragma once

#include "mail/mail_record.h"

#include <string>
#include <string_view>
#include <vector>

// One attachment as the database stores it.
struct CStoredAttachment {
    std::u16string Name;         // MakeAttachmentName: safe as a file name, never empty
    std::string_view MediaType;  // as declared; a view into the record's message
    std::string_view Bytes;      // the decoded content; a view into the record's message
};

// The attachments of record (built with Parts.Attachments), numbered and named as the
// document writer stores them. The views live as long as record.
[[nodiscard]] std::vector<CStoredAttachment> ListStoredAttachments(const CMailRecord& record);

// True when opening the attachment could run code rather than show a document, so it
// must be saved, never opened: a name ending in a program or script extension (".exe",
// ".bat", ".cmd", ".com", ".scr", ".pif", ".msi", ".ps1", ".vbs", ".js", ".jar", ".sh",
// ".desktop", ".app", ".appimage", ".run", ".py", ... in any case, also behind trailing
// dots or blanks), a media type of a program or script (application/x-executable,
// application/x-msdownload, application/x-sh, application/javascript, ...), or bytes
// that start as a program does (ELF, "MZ", "#!").
[[nodiscard]] bool IsExecutableAttachment(std::u16string_view strName, std::string_view strMediaType,
                                          std::string_view bytes);

// True when the file open as nFd has an execute bit set, or cannot be looked at.
[[nodiscard]] bool HasExecuteBits(int nFd);

// strName as one file name of the folder it is written to, in UTF-8: a name that is
// empty, ".", "..", or holds "/" or NUL becomes "attachment". (A stored name has none
// of these; this holds the line wherever the name came from.)
[[nodiscard]] std::string MakeFolderEntryName(std::u16string_view strName);

// The nth candidate for a name already taken in a folder: "report (2).pdf" for n = 2,
// ".profile (2)" for a name that is only an extension; shortened (at a UTF-8 character
// boundary) to stay within 255 bytes. n = 1 gives strName unchanged.
[[nodiscard]] std::string NumberedFileName(std::string_view strName, int n);

// Writes bytes as a new read-only file (mode 0400) inside the private folder
// strFolder (made with mode 0700 inside its existing parent, or taken when it is a
// real folder of this user, never a link; its group and world bits are taken away), under MakeFolderEntryName(strName), or the
// first NumberedFileName that is free. Never follows a link and never replaces an
// entry. Returns the file's path, or "" with a short reason in strError.
[[nodiscard]] std::string WritePrivateCopy(const std::string& strFolder, std::u16string_view strName,
                                           std::string_view bytes, std::string& strError);

enum class ESaveResult {
    Saved,
    Exists,  // something is there and bOverwrite was not given: nothing was written
    Failed,  // strError says why; nothing is left behind
};

// "Save As": writes bytes to strPath (mode 0666 less the umask, no execute bit). An
// existing entry is replaced only with bOverwrite (the user said so), and then by a
// rename of a finished file, so that a failure leaves the old file whole; a link at
// strPath is replaced, never written through.
[[nodiscard]] ESaveResult SaveAttachmentAs(const std::string& strPath, std::string_view bytes, bool bOverwrite,
                                           std::string& strError);

// "Save All": writes each attachment into the folder strFolder under its name, or the
// first NumberedFileName that is free, never replacing anything. vecPaths receives the
// paths written, in order. Stops at the first failure: false with the reason (naming
// the attachment) in strError; the files written before it stay.
[[nodiscard]] bool SaveAllAttachments(const std::string& strFolder, const std::vector<CStoredAttachment>& vecAttachments,
                                      std::vector<std::string>& vecPaths, std::string& strError);
