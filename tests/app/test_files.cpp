/*
 * Dialog filters are checked against file names, files are written with their parent folders, and
 * small messages are built as raw bytes with CRLF line ends.
 */
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

bool FilterListsFile(const QString& strFilter, const QString& strFileName)
{
    // Patterns come from the last parentheses, so earlier parentheses in the description are
    // ignored. With no '(' or with the last ')' before it, the filter lists nothing.
    const qsizetype nOpen = strFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype nClose = strFilter.lastIndexOf(QLatin1Char(')'));
    if (nOpen < 0 || nClose < nOpen)
        return false;
    const QStringList patterns =
        strFilter.mid(nOpen + 1, nClose - nOpen - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& strPattern) {
        // fromWildcard builds an anchored, case-sensitive regex: "*.txt" matches "a.txt" but not
        // "a.TXT" or "a.txt.bak".
        return QRegularExpression::fromWildcard(strPattern, Qt::CaseSensitive).match(strFileName).hasMatch();
    });
}

bool WriteTestFile(const QString& strPath, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(strPath).absolutePath()))
        return false;
    QFile file(strPath);
    // A short write counts as failure: the count written must equal bytes.size() and the flush
    // must succeed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray MakeTestMessage(const QString& strSubject, const QString& strFrom, const QString& strDate,
                           const QString& strAttachment)
{
    QByteArray message = "From: " + strFrom.toUtf8() + "\r\nTo: team@example.org\r\nSubject: " + strSubject.toUtf8()
                         + "\r\nDate: " + strDate.toUtf8() + "\r\nMIME-Version: 1.0\r\n";
    if (strAttachment.isEmpty())
        return message + "Content-Type: text/plain\r\n\r\nHello.\r\n";
    return message + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                     "--b\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n"
                     "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\""
           + strAttachment.toUtf8() + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b--\r\n";
}
