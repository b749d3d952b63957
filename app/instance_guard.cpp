#include "instance_guard.h"

#include "platform/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The folder for the lock file: the runtime folder the session gave this user, when it
// really is private to the user, else a private folder of our own.
CFileDescriptor OpenLockFolder(std::string& strPath)
{
    if (const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR"); pszRuntime && pszRuntime[0] == '/') {
        CFileDescriptor folder(::open(pszRuntime, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.IsValid() && IsPrivateFolder(folder.Get())) {
            strPath = pszRuntime;
            return folder;
        }
    }
    strPath = "/tmp/orvane-eml2nsf-" + std::to_string(::getuid());
    return OpenPrivateFolder(strPath);
}

} // namespace

CInstanceGuard::CInstanceGuard(const std::string& strBaseName)
{
    std::string strFolder;
    const CFileDescriptor folder = OpenLockFolder(strFolder);
    if (!folder.IsValid()) {
        m_nError = errno != 0 ? errno : EACCES;
        return;
    }
    m_strHandoverPath = strFolder + "/" + strBaseName + ".socket";
    m_lockFile.Reset(::openat(folder.Get(), (strBaseName + ".lock").c_str(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!m_lockFile.IsValid()) {
        m_nError = errno;
        return;
    }
    if (::flock(m_lockFile.Get(), LOCK_EX | LOCK_NB) != 0) {
        m_nError = errno == EWOULDBLOCK ? kErrorAlreadyExists : errno;
        m_lockFile.Reset();
    }
}
