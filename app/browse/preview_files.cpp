/*
 * Writes the preview's page files into a workspace folder under fresh names.
 * WriteWorkspaceFileFrom walks the names "Tmp" plus uppercase hex numbers from a starting number,
 * wrapping at kPreviewFileNumbers, and creates each one exclusively until one is new.
 * WriteWorkspaceFile gives that search a random start and a try for every number.
 * WriteBlankPreviewPage writes the UTF-16 blank page through it.
 */
#include "preview_files.h"
#include "preview_files_p.h"

#include "platform/write_all.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

QString TempFileName(unsigned nNumber, const QString& strExtension)
{
    // The number is not zero-padded: 255 with ".html" gives "TmpFF.html", and 0 gives "Tmp0.html".
    return QStringLiteral("Tmp") + QString::number(nNumber, 16).toUpper() + strExtension;
}

}  // namespace

QByteArray BlankPreviewPageBytes()
{
    static const QString strPage = QStringLiteral("<html><head><title></title></head><body></body></html>");
    // FF FE marks the bytes that follow as little-endian UTF-16.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar ch : strPage) {
        // Low byte first, so "<" (0x003C) is written as 3C 00.
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    return bytes;
}

QString WriteWorkspaceFile(const QString& strFolder, const QString& strExtension, const QByteArray& bytes,
                           bool* pbWritten)
{
    // Tried from a random start through every number once, as the platform does
    // from its clock, so that a busy folder is searched rather than given up on.
    return WriteWorkspaceFileFrom(strFolder, strExtension, bytes,
                                  QRandomGenerator::global()->bounded(kPreviewFileNumbers), kPreviewFileNumbers,
                                  pbWritten);
}

QString WriteWorkspaceFileFrom(const QString& strFolder, const QString& strExtension, const QByteArray& bytes,
                               unsigned nFirst, unsigned nTries, bool* pbWritten)
{
    if (pbWritten != nullptr)
        *pbWritten = false;
    // An empty folder would make the base "/" and put the file at the filesystem root.
    if (strFolder.isEmpty())
        return {};
    const QString strBase = strFolder.endsWith(u'/') ? strFolder : strFolder + u'/';
    for (unsigned nStep = 0; nStep < nTries; ++nStep) {
        // With nFirst 0xFFFF, step 1 wraps to number 0, which is "Tmp0".
        const QString strPath = strBase + TempFileName((nFirst + nStep) % kPreviewFileNumbers, strExtension);
        const QByteArray encoded = QFile::encodeName(strPath);
        // Never through a link, never into a file that is already there.
        const int nFd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nFd < 0) {
            // A taken name moves on to the next number; any other failure, such as a missing
            // folder, ends the search at once.
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool bWritten =
            WriteAll(nFd, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) == 0;
        // A failed close also counts the file as not written whole.
        const bool bClosed = ::close(nFd) == 0;
        if (pbWritten != nullptr)
            *pbWritten = bWritten && bClosed;
        return strPath;
    }
    // Every one of the nTries names was taken, or nTries was 0.
    return {};
}

QString WriteBlankPreviewPage(const QString& strWorkspace)
{
    return WriteWorkspaceFile(strWorkspace, QStringLiteral(".html"), BlankPreviewPageBytes());
}
