#pragma once
// The temp workspace: the folder "OrvaneNSFRecTmpv1" under a base folder, in which
// the preview writes its page files. The base is usually the system temp folder,
// which every user shares, so the workspace is made private (mode 0700) and checked
// before use, and clearing it never follows a symlink. Beside it, a private folder
// holds the attachment copies opened with the desktop's application.

#include <mutex>
#include <string>

class CTempWorkspace {
public:
    static constexpr char kFolderName[] = "OrvaneNSFRecTmpv1";

    // The workspace path for strBase ("/" appended to the base when missing), ending
    // with "/"; the folder is created (mode 0700) when it does not exist. When that
    // name is not a real directory of this user (a symlink, a file, another user's
    // folder), a private folder of a unique name beside it is used instead, the same
    // one for as long as it stays usable. Empty when no folder could be made.
    // Safe to call from any thread.
    [[nodiscard]] std::string GetWorkspacePath(const std::string& strBase);

    // Deletes everything in the workspace of strBase, then the folder itself.
    // Failures are ignored: what cannot be removed stays and is reused.
    void ClearWorkspace(const std::string& strBase);

    // Deletes the private workspaces of strBase that this user's earlier runs left
    // behind (a run that was killed never cleared its own): the real folders named
    // kFolderName + "." + anything that belong to this user. Another user's folders
    // and anything that is not a real folder stay. For the start of the program.
    void ClearLeftoverWorkspaces(const std::string& strBase);

    // The private folder for the attachment copies opened with the desktop's
    // application, ending with "/": made beside the workspace of strBase (named
    // kFolderName + ".opened." + random characters) at the first call, and the same
    // one, wherever the base is then, until RemoveOpenedCopies. Clearing the
    // workspace leaves it alone: an application may read its file long after the
    // preview moved on. Empty when no folder could be made. Window's thread only.
    [[nodiscard]] std::string GetOpenedCopiesPath(const std::string& strBase);

    // Deletes the folder of opened copies with everything in it; the next
    // GetOpenedCopiesPath makes a new one. For the end of the window.
    void RemoveOpenedCopies();

    // Deletes every file and folder below strFolder (not strFolder itself). A
    // symlink is removed as an entry, never what it points to; strFolder itself must
    // be a real directory. Failures are ignored and the walk goes on.
    static void DeleteFolderContents(const std::string& strFolder);

private:
    std::mutex m_mtxWorkspace;
    // The private workspace used while the usual name is taken by something else.
    std::string m_strPrivateBase;
    std::string m_strPrivatePath;
    // Empty until a copy is opened.
    std::string m_strOpenedCopiesPath;
};
