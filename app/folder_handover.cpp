/*
 * Moves a folder path from a second start of the program to the running one over a local socket.
 * HandFolderOver is the sending side: it writes the path's file-system bytes and one newline, then
 * waits for the connection to close. CFolderHandoverServer must be constructed and then given
 * Listen before folders can arrive. For each connection it gathers the bytes into a buffer shared
 * by two handlers, and only when the peer disconnects does it run ParseHandedFolder on them and
 * emit folderReceived.
 */
#include "folder_handover.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

std::optional<QString> ParseHandedFolder(const QByteArray& bytes)
{
    // The limit counts the newline too. Bytes with no newline at the end, as from a sender that
    // stopped part way, are dropped.
    if (bytes.size() > kMaxHandoverBytes || !bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray path = bytes.first(bytes.size() - 1);
    // What is left must be one absolute path. A second newline would make a second line, and a NUL
    // would cut the path short in file system calls.
    if (path.isEmpty() || !path.startsWith('/') || path.contains('\n') || path.contains('\0'))
        return std::nullopt;
    const QString strFolder = QFile::decodeName(path);
    if (!QFileInfo(strFolder).isDir())
        return std::nullopt;
    return strFolder;
}

bool HandFolderOver(const QString& strServerPath, const QString& strFolder, int nTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(strServerPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(nTimeoutMs))
        return false;
    const QByteArray bytes = QFile::encodeName(strFolder) + '\n';
    if (socket.write(bytes) != bytes.size())
        return false;
    // waitForBytesWritten can return false when nothing was left to write, so only bytes still
    // pending count as a failure.
    if (!socket.waitForBytesWritten(nTimeoutMs) && socket.bytesToWrite() > 0)
        return false;
    socket.disconnectFromServer();
    // The disconnect may finish at once, and then there is nothing to wait for.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(nTimeoutMs);
}

CFolderHandoverServer::CFolderHandoverServer(QObject* pParent) : QObject(pParent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CFolderHandoverServer::OnNewConnection);
}

bool CFolderHandoverServer::Listen(const QString& strServerPath)
{
    if (strServerPath.isEmpty())
        return false;
    // Without this, a socket file left by a killed instance would make listen fail.
    QLocalServer::removeServer(strServerPath);
    return m_server.listen(strServerPath);
}

void CFolderHandoverServer::OnNewConnection()
{
    while (QLocalSocket* pSocket = m_server.nextPendingConnection()) {
        // The socket is the server's child until it is let go here.
        pSocket->setReadBufferSize(kMaxHandoverBytes + 1);
        auto pReceived = std::make_shared<QByteArray>();
        connect(pSocket, &QLocalSocket::readyRead, this, [pSocket, pReceived] {
            pReceived->append(pSocket->readAll());
            // more than a path: nothing of it is taken
            if (pReceived->size() > kMaxHandoverBytes)
                pSocket->abort();
        });
        // Bytes that arrived just before the close are read here, so a line is judged only once it
        // is complete. After an abort the oversized buffer fails the size check.
        connect(pSocket, &QLocalSocket::disconnected, this, [this, pSocket, pReceived] {
            pReceived->append(pSocket->readAll());
            pSocket->deleteLater();
            if (const std::optional<QString> folder = ParseHandedFolder(*pReceived))
                emit folderReceived(*folder);
        });
    }
}
