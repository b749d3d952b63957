#pragma once

#include <cstdint>
#include <string>

#include "conversion_log.h"

// How a run ends, for the box that closes it; its text and caption are the host's.
enum class EConversionClosing {
    DatabaseNotCreated,  // the database could not be created or opened; nothing was written
    SavingCompleted,     // the walk ended (its end or a Stop) and the database was closed
    // The same, but the database file lacks what its write-ahead log (its file ending
    // in "-wal") holds: the last documents, which stay there beside it.
    SavingIncomplete,
};

// Where a run stands, for a progress display (the window only shows a moving bar; the
// command line prints a line).
struct CConversionProgress {
    std::u16string FolderName;     // the Notes folder being filled
    int64_t FilesInFolder = 0;    // .eml files of the current folder
    int64_t FileInFolder = 0;     // files of the current folder done so far
    // Of the whole run: the message files of the folders it visits, counted when it
    // starts (so Total may fall behind Done when files are added meanwhile), and the
    // files done so far.
    int64_t MessagesTotal = 0;
    int64_t MessagesDone = 0;
    CConversionCounts Counts;      // of the whole run so far
};

// What a conversion run needs from whoever started it: the desktop program implements
// it with its main window (blocking sends to the window's thread), the command line with
// stdout and stderr. Every call comes from the thread that runs the conversion.
class CConversionHost {
public:
    virtual ~CConversionHost() = default;

    // The running flag: whoever starts a run sets it before the run begins (so that no
    // second run starts beside it and a Stop pressed meanwhile is kept); the run clears it
    // when it ends. A Stop clears it from outside, and the run ends early at its next look
    // (before each file and before each folder).
    virtual bool IsRunning() const = 0;
    virtual void SetRunning(bool bRunning) = 0;

    // One log entry; returns once the entry is shown (the log keeps its order).
    virtual void AppendLogEntry(const CConversionLogEntry& entry) = 0;

    // The progress display: shown at the start of the writing, updated after each file,
    // hidden at its end.
    virtual void ShowProgress(bool bShow) = 0;
    virtual void ReportProgress(const CConversionProgress& progress) = 0;

    // The box that closes the run, owned by the main window; returns once it is closed.
    virtual void ShowClosingMessage(EConversionClosing closing) = 0;
};
