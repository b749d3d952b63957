// `batch MANIFEST [--jobs N] [--all-files]`: many mailboxes converted, each into its own database,
// by child `convert` processes of this program, with a summary beside the manifest.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// The manifest is CSV with the header row "source,destination,format,folders" (in any
// order of columns). Relative paths are taken from the manifest's folder. Writes
// summary.csv and summary.json beside the manifest (summary.csv is also what a second
// run resumes from) and each mailbox's log into batch-logs/ there. Exit status
// kCliExitOk when every mailbox converted cleanly, kCliExitFailure when any did not,
// kCliExitUsage for bad arguments or a manifest that cannot be read.
[[nodiscard]] int RunBatchCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The same with the program whose `convert` each mailbox runs (RunBatchCommand: this
// program itself).
[[nodiscard]] int RunBatchCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                                  const std::string& strConvertProgram);
