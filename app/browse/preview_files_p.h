#pragma once
// The name search of the preview's page files, for the tests.

#include <QByteArray>
#include <QString>

// Numbers of the names "Tmp" + hex digits: four digits, as the platform's.
inline constexpr unsigned kPreviewFileNumbers = 0x10000;

// WriteWorkspaceFile trying nTries names from number nFirst on (wrapping around).
[[nodiscard]] QString WriteWorkspaceFileFrom(const QString& strFolder, const QString& strExtension,
                                             const QByteArray& bytes, unsigned nFirst, unsigned nTries,
                                             bool* pbWritten);
