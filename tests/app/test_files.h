#pragma once
// Files and messages the shell's tests make; Qt Core only, for the tests that build
// no window.

#include <QByteArray>
#include <QString>

// Whether a dialog filter such as "Text Files (*.txt *.TXT)" lists strFileName,
// matching its patterns case-sensitively as file systems and dialogs on Linux do.
[[nodiscard]] bool FilterListsFile(const QString& strFilter, const QString& strFileName);

// Writes bytes to strPath, making missing parent folders; false on failure.
bool WriteTestFile(const QString& strPath, const QByteArray& bytes);

// A small message with these header texts; with an attachment of that name when
// strAttachment is not empty.
QByteArray MakeTestMessage(const QString& strSubject, const QString& strFrom, const QString& strDate,
                           const QString& strAttachment = {});
