#include "cli/cli_command.h"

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
    if (args.empty()) {
        PrintCliUsage(commands, err);
        return kCliExitUsage;
    }
    if (args[0] == "help" || args[0] == "-h" || args[0] == "--help") {
        PrintCliUsage(commands, out);
        return kCliExitOk;
    }
    for (const CCliCommand& command : commands) {
        if (command.Name == args[0])
            return command.Run(args.subspan(1), out, err);
    }
    PrintCliError(err, args[0], "unknown command");
    PrintCliUsage(commands, err);
    return kCliExitUsage;
}

void PrintCliError(std::ostream& err, std::string_view what, std::string_view reason)
{
    err << kCliProgramName << ": " << what << ": " << reason << '\n';
}
