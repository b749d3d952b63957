/*
 * Dispatches command-line arguments to a table of commands and prints usage or one-line errors in
 * the program's format. RunCliCommand picks the command whose Name equals the first argument and
 * hands it the remaining arguments. PrintCliError is the single error-line format that
 * ReportUsageError and CheckOutputWritten also use.
 */
#include "cli/cli_command.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <ostream>

void PrintCliUsage(std::span<const CCliCommand> commands, std::ostream& out)
{
    out << "Usage:\n";
    for (const CCliCommand& command : commands)
        out << "  " << kCliProgramName << ' ' << command.Name << ' ' << command.Usage << "\n      "
            << command.Summary << '\n';
}

int RunCliCommand(std::span<const CCliCommand> commands, std::span<const std::string> args,
                  std::ostream& out, std::ostream& err)
{
    // With no command given, usage goes to err, not out, because it is an error.
    if (args.empty()) {
        PrintCliUsage(commands, err);
        return kCliExitUsage;
    }
    if (args[0] == "help" || args[0] == "-h" || args[0] == "--help") {
        PrintCliUsage(commands, out);
        return kCliExitOk;
    }
    for (const CCliCommand& command : commands) {
        if (command.Name != args[0])
            continue;
        // bad_alloc is caught before std::exception so that it gets its own wording instead of its
        // what() text.
        try {
            return command.Run(args.subspan(1), out, err);
        } catch (const std::bad_alloc&) {
            PrintCliError(err, args[0], "not enough memory");
        } catch (const std::exception& error) {
            PrintCliError(err, args[0], error.what());
        } catch (...) {
            PrintCliError(err, args[0], "an unexpected error ended the command");
        }
        // Reached only when the command threw.
        return kCliExitFailure;
    }
    // The first argument matched no command's Name.
    PrintCliError(err, args[0], "unknown command");
    PrintCliUsage(commands, err);
    return kCliExitUsage;
}

void PrintCliError(std::ostream& err, std::string_view what, std::string_view reason)
{
    err << kCliProgramName << ": " << what << ": " << reason << '\n';
}

int ReportUsageError(std::ostream& err, std::string_view command, std::string_view reason,
                     std::string_view usage)
{
    PrintCliError(err, command, reason);
    err << usage << '\n';
    return kCliExitUsage;
}

bool CheckOutputWritten(std::ostream& out, std::ostream& err)
{
    // errno is cleared so that a value left from earlier is not reported as the flush's reason.
    // The fail bit is sticky, so a write that failed earlier also shows up here. A failure without
    // errno gets a generic reason.
    errno = 0;
    out.flush();
    if (!out.fail())
        return true;
    const int nError = errno;
    PrintCliError(err, "standard output", nError != 0 ? std::strerror(nError) : "could not be written");
    return false;
}
