#pragma once
// One entry of the log as data: what kind of line it is, when it was made and its
// texts. The log pane shows, and the Log file writes, the line FormatLogLine makes
// of it; the entries themselves are never flattened into strings on the way.

#include "notes/conversion_log.h"

#include <QDateTime>
#include <QString>

enum class ELogEntryKind {
    Text,                   // Text, as written
    SourceFolderSelected,   // Text + " folder is selected for conversion."
    ConversionStarts,       // "Orvane EML file conversion process starts.  " + Time's stamp
    FolderScanning,         // "Please wait while " + Text + " folder is scanning...."
    ScanTotal,              // "Total number of email items: " + Count, or + Shown + " shown of " + Count
    FolderNotRead,          // "Could not read folder: " + Text
    FileNotRead,            // "Could not read file: " + Text
    Conversion,             // a conversion run's entry: its line as the command line prints it
    DatabaseFailure,        // "The database could not be created or opened: " + Text
};

struct CLogEntry {
    ELogEntryKind Kind = ELogEntryKind::Text;
    QDateTime Time;          // local time the entry was made
    QString Text;            // the folder or the line, by kind
    long long Count = 0;     // ScanTotal
    CConversionLogEntry Conversion;  // Conversion
    long long Shown = -1;    // ScanTotal: the rows a filter leaves shown, when it hides some

    // An entry of the given kind, made now.
    [[nodiscard]] static CLogEntry Make(ELogEntryKind eKind, QString strText = {}, long long nCount = 0);
    // The entry of a conversion run's entry, made now.
    [[nodiscard]] static CLogEntry FromConversion(CConversionLogEntry entry);
};

// The line the user reads, exactly as the pane shows it and the Log file holds it.
// Its texts (folder paths, names from messages) are shown with their control
// characters escaped, as on the command line, so one entry is always one line that
// says what it means.
[[nodiscard]] QString FormatLogLine(const CLogEntry& entry);

// "%b-%d-%Y(%I-%M-%S-%p)" in English whatever the user's locale, e.g.
// "Jul-06-2016(03-04-05-PM)".
[[nodiscard]] QString FormatRunTimeStamp(const QDateTime& time);
