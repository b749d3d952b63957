#pragma once
// A folder handed from a second start of the program to the one running: the second
// start connects to the running one's local socket, writes the folder's path and
// ends; the running one checks what arrives and reports a folder it can open.
//
// What is sent: the path in the file system's own bytes, then one "\n". The receiver
// takes one such line of at most kMaxHandoverBytes and nothing after it, and only a
// path that names an existing folder; anything else is dropped without a word, so
// nothing but a folder to open can come in this way.

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>

inline constexpr qsizetype kMaxHandoverBytes = 4096;

// The folder the bytes of one connection name (a whole line as described above, an
// absolute path of an existing folder); none for anything else.
[[nodiscard]] std::optional<QString> ParseHandedFolder(const QByteArray& bytes);

// Sends strFolder to the instance listening at strServerPath. True once the bytes
// were written and the connection closed within nTimeoutMs; false when nobody
// listens there.
[[nodiscard]] bool HandFolderOver(const QString& strServerPath, const QString& strFolder, int nTimeoutMs = 3000);

class CFolderHandoverServer : public QObject {
    Q_OBJECT
public:
    explicit CFolderHandoverServer(QObject* pParent = nullptr);

    // Listens at strServerPath, open to this user only. A socket file left there by
    // an instance that was killed is replaced: the caller holds the instance lock,
    // so no other instance listens there. False when it cannot listen.
    [[nodiscard]] bool Listen(const QString& strServerPath);

signals:
    // A second start handed over this existing folder.
    void folderReceived(const QString& strFolder);

private:
    void OnNewConnection();

    QLocalServer m_server;
};
