// `convert SOURCE_DIR (--new DEST_DIR | --existing FILE) [--html] [--skip-existing]
// [--all-files] [--only RELATIVE_FOLDER ...]`:
// the conversion run of the desktop program's Save command, without a window.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// Fills the folder tree from SOURCE_DIR, checks every item (or the named folders and
// everything below them), converts, and writes the run's log lines on out. When err is
// std::cerr on a terminal, a progress line is kept there. Exit status kCliExitOk when
// every message was converted, kCliExitFailure when any failed or could not be read or
// the database could not be completed at its close (its "-wal" file must stay beside it),
// kCliExitUsage for bad usage or when the database could not be created or opened (the
// reason on err). A first Ctrl-C stops the run as the Stop command does: the current
// message is finished, the database closed and the completion lines written.
[[nodiscard]] int RunConvertCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

struct CConversionProgress;

// The progress line of a run nSeconds after its writing began: the folder, messages
// done of the total, the time left (once a message is done) and the counts so far.
[[nodiscard]] std::string FormatProgressLine(const CConversionProgress& progress, double dSeconds);
