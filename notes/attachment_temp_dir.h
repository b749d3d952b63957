#pragma once
// The private folder the attachments of a conversion run pass through on their way
// into the database: made for the run, readable by its owner only, every file in it
// created exclusively under a name of our own, deleted as soon as it has been used.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CAttachmentTempDir;

// One attachment file in a CAttachmentTempDir. Owns the file: deletes it when
// destroyed unless Delete did already. Movable, not copyable. A file may outlive its
// folder object; deleting it then finds it gone, which counts as deleted.
class CAttachmentTempFile
{
public:
    CAttachmentTempFile(CAttachmentTempFile&& other) noexcept;
    CAttachmentTempFile& operator=(CAttachmentTempFile&& other) noexcept;
    CAttachmentTempFile(const CAttachmentTempFile&) = delete;
    CAttachmentTempFile& operator=(const CAttachmentTempFile&) = delete;
    ~CAttachmentTempFile();

    // Full path of the file (the folder's path + "/" + a number); empty once deleted.
    const std::string& GetPath() const { return m_strPath; }
    int64_t GetSize() const { return m_nSize; }

    // Removes the file (the name itself: a symlink put in its place would be removed,
    // never followed). True when the file is gone afterwards.
    [[nodiscard]] bool Delete();

private:
    friend class CAttachmentTempDir;
    CAttachmentTempFile(std::string strPath, int64_t nSize) : m_strPath(std::move(strPath)), m_nSize(nSize) {}

    std::string m_strPath;
    int64_t m_nSize = 0;
};

class CAttachmentTempDir
{
public:
    CAttachmentTempDir() = default;
    CAttachmentTempDir(const CAttachmentTempDir&) = delete;
    CAttachmentTempDir& operator=(const CAttachmentTempDir&) = delete;
    // Removes the folder with whatever is left in it (see Remove).
    ~CAttachmentTempDir();

    // Creates the folder: "orvane-attachments-" + six random characters (mkdtemp),
    // mode 0700, in $TMPDIR when that is an absolute path, else in "/tmp", and holds a
    // lock on it while it lives. Folders of that name left there by a killed run are
    // removed first: only real folders (never links), owned by the user, mode 0700,
    // and not locked by a run that still lives; their entries go as names, never
    // followed, and sub-folders only when empty. On failure
    // returns false and puts a text naming the folder and the reason in strError.
    // Calling it again on a created folder does nothing and returns true.
    [[nodiscard]] bool Create(std::string& strError);

    bool IsCreated() const { return m_nDirFd >= 0; }
    // The folder's path; empty before Create.
    const std::string& GetPath() const { return m_strPath; }

    // Stores bytes as a new file in the folder, created exclusively (O_EXCL,
    // O_NOFOLLOW, mode 0600) under the next free number, so two attachments of the
    // same name never meet: nothing from a message takes part in the path. Returns no
    // value, with the file removed again and the reason in strError, when the folder
    // is not created or the file cannot be created or fully written.
    [[nodiscard]] std::optional<CAttachmentTempFile> WriteFile(std::string_view bytes, std::string& strError);

    // Removes every entry left in the folder (files and links as names, never
    // following them; empty sub-folders) and the folder. True when it is gone; the
    // object can then be created anew.
    bool Remove();

private:
    std::string m_strPath;
    int m_nDirFd = -1;  // the folder, opened when created: files are made relative to it
    int64_t m_nFileCounter = 0;
};
