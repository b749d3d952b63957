// The command table of orvane-eml2nsf-cli: each command parses its own arguments and
// writes to the streams it is given, so tests can run it without a process.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view kCliProgramName = "orvane-eml2nsf-cli";

inline constexpr int kCliExitOk = 0;
inline constexpr int kCliExitFailure = 1;  // some input failed
inline constexpr int kCliExitUsage = 2;    // bad arguments

struct CCliCommand {
    std::string_view Name;     // first argument that selects it
    std::string_view Usage;    // arguments, e.g. "FILE..."
    std::string_view Summary;  // one line for the usage text
    // args are the arguments after the command name; returns the exit status.
    int (*Run)(std::span<const std::string> args, std::ostream& out, std::ostream& err);
};

// Usage text listing every command, one per line.
void PrintCliUsage(std::span<const CCliCommand> commands, std::ostream& out);

// Runs the command that args[0] names. No arguments or an unknown command: usage on
// err and kCliExitUsage; "help", "-h" or "--help": usage on out and kCliExitOk. An
// exception that leaves the command (memory running out outside any one message) is
// one line on err and kCliExitFailure, never an abort.
[[nodiscard]] int RunCliCommand(std::span<const CCliCommand> commands,
                                std::span<const std::string> args, std::ostream& out,
                                std::ostream& err);

// "orvane-eml2nsf-cli: <what>: <reason>" on err, one line.
void PrintCliError(std::ostream& err, std::string_view what, std::string_view reason);

// A command's wrong arguments: the error line for command, then its usage line;
// gives kCliExitUsage for the command to return.
int ReportUsageError(std::ostream& err, std::string_view command, std::string_view reason,
                     std::string_view usage);

// Flushes out; false, with a line on err naming the reason, when anything written to
// it was lost (a full disk, a closed pipe): output that did not arrive is a failure.
[[nodiscard]] bool CheckOutputWritten(std::ostream& out, std::ostream& err);
