// orvane-eml2nsf-cli: the converter's command-line program.
#include "cli/batch_command.h"
#include "cli/cli_command.h"
#include "cli/convert_command.h"
#include "cli/dump_command.h"
#include "cli/dxl_command.h"
#include "cli/inspect_command.h"
#include "cli/list_command.h"
#include "cli/search_command.h"

#include <malloc.h>

#include <csignal>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Buffers up to this size come from (and go back to) the heap rather than the kernel.
constexpr int kReusedBufferBytes = 64 << 20;

// New commands add one row here.
constexpr CCliCommand kCommands[] = {
    {"inspect", "FILE...", "print what the converter sees in each message, one JSON object per line",
     RunInspectCommand},
    {"list", "DIR", "list the .eml files directly in DIR (or the messages of an mbox file) as the message list shows them",
     RunListCommand},
    {"search", "SOURCE_DIR TEXT [--all-files] [--only RELATIVE_FOLDER ...]",
     "list the messages of SOURCE_DIR's folders whose From, To, Subject or body holds TEXT, "
     "ignoring case and accents",
     RunSearchCommand},
    {"convert", "SOURCE_DIR (--new DEST_DIR | --existing FILE) [--html] [--skip-existing] "
     "[--all-files] [--only RELATIVE_FOLDER ...]",
     "convert the .eml files of SOURCE_DIR and its folders into a new or an existing Notes database",
     RunConvertCommand},
    {"batch", "MANIFEST [--jobs N] [--all-files]",
     "convert many mailboxes listed in a CSV manifest, each into its own database, resuming an earlier run",
     RunBatchCommand},
    {"dump", "DATABASE", "print the title, folders, documents, items and attachments of a Notes database",
     RunDumpCommand},
    {"dxl", "DATABASE OUT_DIR",
     "export a Notes database as Domino XML: one file per folder and an index, for Notes' DXL importer",
     RunDxlCommand},
};

} // namespace

int main(int argc, char** argv)
{
    // The commands read one whole message after another. Past glibc's default
    // thresholds every large buffer would be handed back to the kernel when freed and
    // its pages faulted in again for the next message; keep freed memory for reuse.
    (void)mallopt(M_MMAP_THRESHOLD, kReusedBufferBytes);
    (void)mallopt(M_TRIM_THRESHOLD, 2 * kReusedBufferBytes);
    std::ios::sync_with_stdio(false);
    // A closed pipe on the output makes a write fail, which the command reports with
    // exit status 1 as for a full disk, instead of ending the process (status 141);
    // convert puts its own handler in place while it runs, to stop as Ctrl-C does.
    (void)std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << kCliProgramName << ' ' << ORVANE_VERSION << '\n';
        return kCliExitOk;
    }
    const int nExit = RunCliCommand(kCommands, args, std::cout, std::cerr);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help"))
        std::cout << "  " << kCliProgramName << " --version\n      print the version\n";
    return nExit;
}
