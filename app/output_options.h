#pragma once
// The output options of a conversion from the window, as the output options dialog
// chose them. They stay in memory for the life of the process.

#include <QFile>
#include <QString>

#include <string>

struct COutputOptions {
    // New database: the destination folder, ending in "/"; the run replaces it by the
    // run folder it made. Existing database: the database file, as the user gave it.
    QString DestinationPath;
    bool UseExistingDatabase = false;  // false: create a new database in DestinationPath
    bool SaveAsHtml = false;           // false: plain text bodies
    bool SkipExisting = false;         // true: messages already in their Notes folder are not written again

    bool operator==(const COutputOptions&) const = default;
};

// DestinationPath in the file system's own bytes, the form the conversion core
// takes, so that a folder of any name is found again.
[[nodiscard]] inline std::string NativeDestinationPath(const COutputOptions& options)
{
    return QFile::encodeName(options.DestinationPath).toStdString();
}
