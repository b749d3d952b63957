#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a conversion run reports, as entries first: the window's log pane, the log file
// and the command line show the line of each entry (FormatLogLine), and the counts of
// the run (CConversionCounts) are taken from the very same entries.
enum class EConversionLogKind {
    OpeningExistingDatabase,  // "Opening existing NSF Database."
    CreatingDatabase,         // "Creating NSF Database."
    DatabaseNotCreated,       // "Database not created."
    ProcessingFolder,         // "Processing folder: " + FolderName
    FolderNamedApart,         // "Notes folder names ignore letter case, so this folder is saved as: " + FolderName
    MessageSaved,             // Subject + "[" + Sender + "]" + "  is saving...."
    MessageNotSaved,          // Subject + "[" + Sender + "]" + " could not be saved: " + ErrorText
    MessageAlreadyStored,     // Subject + "[" + Sender + "]" + " is already in the database."
    FileNotRead,              // "Could not read file: " + Path [+ " (" + ErrorText + ")"]
    FolderNotRead,            // "Could not read folder: " + Path
    FilesSkippedByName,       // "Skipped N files not named .eml in: " + Path
    FilesNotMessages,         // "Skipped N files that do not read as messages in: " + Path
    RunCounts,                // "Converted N messages, M failed, K could not be read." (see FormatLogLine)
    RunCompleted,             // "Saving process completed, destination folder path is: " + Path
    RunStopped,               // "Saving process stopped before its end, destination folder path is: " + Path
    DatabaseIncomplete,       // "The database is incomplete: " + Path + "-wal holds its last documents
                              //  and must stay beside " + Path + "."
};

struct CConversionLogEntry;

struct CConversionCounts {
    int64_t nConverted = 0;   // messages whose document was saved and listed in its folder
    int64_t nFailed = 0;      // messages whose document could not be written
    int64_t nUnreadable = 0;  // .eml files and folders that could not be read
    int64_t nSkipped = 0;     // messages already in the database, not written again
    int64_t nSkippedByName = 0;  // files left out because their names do not end in .eml
    int64_t nNotMessages = 0;    // files left out because they do not read as messages

    // Adds the entry's message (or its skipped files) to the counts; entries of other
    // kinds change nothing.
    void Count(const CConversionLogEntry& entry);
    bool AllConverted() const { return nFailed == 0 && nUnreadable == 0; }
};

struct CConversionLogEntry {
    EConversionLogKind Kind = EConversionLogKind::ProcessingFolder;
    std::u16string FolderName;  // ProcessingFolder, FolderNamedApart
    std::u16string Subject;     // MessageSaved, MessageNotSaved: the summary's SubjectText
    std::u16string Sender;      // MessageSaved, MessageNotSaved: the summary's FromText
    std::u16string ErrorText;   // MessageNotSaved: why the document could not be written;
                                // FileNotRead: why, when it is worth saying (too large to read)
    std::u16string Path;        // FileNotRead, FolderNotRead: what was not read; RunCompleted: the destination;
                                // DatabaseIncomplete: the database file; FilesSkippedByName: the folder
    int64_t FileCount = 0;      // FilesSkippedByName, FilesNotMessages
    CConversionCounts Counts;   // RunCounts
};

// The log line of an entry, exactly as the user reads it. The texts that come from
// messages and file names are shown through EscapeLogText, so one entry is always
// one line that says what it means.
std::u16string FormatLogLine(const CConversionLogEntry& entry);

// The text with every control character shown as an escape instead of acting: tab,
// CR and LF as "\t", "\r", "\n", the other C0 and C1 controls and DEL as "\xHH",
// and the line separators and bidirectional controls (IsLayoutControl) as "\uHHHH",
// so that no text from a message can reverse or break the line around it.
// Everything else, a backslash included, stays as it is.
std::u16string EscapeLogText(std::u16string_view strText);
