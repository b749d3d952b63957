// `batch MANIFEST [--jobs N] [--all-files]`: many mailboxes converted, each into its own database,
// by child `convert` processes of this program, with a summary beside the manifest.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Where a batch run stands, for its progress line on a terminal.
struct CBatchProgress {
    size_t MailboxesDone = 0;  // converted by an earlier run included
    size_t Mailboxes = 0;
    int64_t MessagesDone = 0;
    int64_t MessagesTotal = 0;
    int64_t MessagesDoneAtStart = 0;  // those of the mailboxes an earlier run converted
};

// "Mailboxes 1 of 3, 12 of 40 messages, about 0:05 left": the messages in the words of
// a single conversion's progress, the time left at the pace of the messages done in
// the dSeconds this run has taken.
[[nodiscard]] std::string FormatBatchProgressLine(const CBatchProgress& progress, double dSeconds);
