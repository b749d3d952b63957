#include "instance_guard.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

CInstanceGuard::CInstanceGuard(const std::string& strBaseName)
{
    // One instance per user, as a desktop session expects: the name carries the user
    // id, so no other local user can take it first and keep us from starting.
    const std::string strName = strBaseName + "-" + std::to_string(::getuid());
    m_nSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0) {
        m_nError = errno;
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The leading NUL puts the name in the abstract namespace: no file is made.
    const std::size_t nNameLength = std::min(strName.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, strName.data(), nNameLength);
    const auto nAddressLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nNameLength);
    if (::bind(m_nSocket, reinterpret_cast<const sockaddr*>(&address), nAddressLength) != 0) {
        m_nError = errno == EADDRINUSE ? kErrorAlreadyExists : errno;
        ::close(m_nSocket);
        m_nSocket = -1;
    }
}

CInstanceGuard::~CInstanceGuard()
{
    if (m_nSocket >= 0)
        ::close(m_nSocket);
}
