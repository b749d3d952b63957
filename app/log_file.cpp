#include "log_file.h"

#include "platform/write_all.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

QString ErrorText(int nError)
{
    return QString::fromStdString(std::generic_category().message(nError));
}

void AppendUtf16Le(std::string& strBytes, const QString& strText)
{
    for (const QChar ch : strText) {
        const char16_t nUnit = qToLittleEndian(ch.unicode());
        strBytes.append(reinterpret_cast<const char*>(&nUnit), sizeof nUnit);
    }
}

CLogFileStatus WriteFailed(const QString& strPath, int nError)
{
    return {CLogFileStatus::EResult::WriteFailed,
            QStringLiteral("The log could not be written completely to \"%1\": %2. "
                           "The file holds only the lines written before the failure.")
                .arg(strPath, ErrorText(nError))};
}

}  // namespace

CLogFileStatus WriteLogFile(const QString& strPath, const std::vector<QString>& lines)
{
    if (strPath.isEmpty())
        return {CLogFileStatus::EResult::OpenFailed,
                QStringLiteral("No file name was chosen, so the log was not saved.")};
    const QByteArray nativePath = QFile::encodeName(strPath);
    // O_NONBLOCK: a FIFO without a reader fails at once instead of freezing the window
    const int nFd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (nFd < 0)
        return {CLogFileStatus::EResult::OpenFailed,
                QStringLiteral("The log file \"%1\" could not be created: %2.")
                    .arg(strPath, ErrorText(errno))};
    // The log goes into regular files only: a FIFO, socket or device could block or
    // swallow it.
    struct stat st {};
    if (::fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(nFd);
        return {CLogFileStatus::EResult::OpenFailed,
                QStringLiteral("The log file \"%1\" could not be created: it is not a regular file.").arg(strPath)};
    }
    // writes to a regular file never wait for a reader; the flag only mattered at open
    (void)::fcntl(nFd, F_SETFL, ::fcntl(nFd, F_GETFL) & ~O_NONBLOCK);

    // The header goes out together with the first line, then one write per line.
    std::string strBytes;
    if (!lines.empty()) {
        AppendUtf16Le(strBytes, kStrLogFileHeader);
        AppendUtf16Le(strBytes, QStringLiteral("\r\n\r\n"));
    }
    int nError = 0;
    for (const QString& strLine : lines) {
        AppendUtf16Le(strBytes, strLine);
        AppendUtf16Le(strBytes, QStringLiteral("\r\n"));
        nError = WriteAll(nFd, strBytes);
        if (nError != 0)
            break;
        strBytes.clear();
    }
    // A delayed write error (NFS, quota) shows only here.
    if (::close(nFd) != 0 && nError == 0 && errno != EINTR)
        nError = errno;
    if (nError != 0)
        return WriteFailed(strPath, nError);
    return {};
}
