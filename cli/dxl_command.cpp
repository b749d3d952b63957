/*
 * Runs the dxl command. It checks for two positional arguments, opens the database, and passes the
 * reader to ExportDxl with the CLI stop check and the environment's mail-read options. ExportDxl
 * fills a CDxlExportReport, whose files and refused documents are printed even when the export
 * fails. The closing count is printed only when it finishes.
 */
#include "cli/dxl_command.h"

#include "cli/cli_command.h"
#include "cli/dump_command.h"
#include "cli/stop_signals.h"

#include "notes/dxl/dxl_export.h"
#include "notes/lnapi/notes_store_reader.h"

#include <ostream>

int RunDxlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || args[1].empty() || args[1][0] == '-') {
        PrintCliError(err, "dxl", "give a DATABASE and an OUT_DIR");
        err << "usage: " << kCliProgramName << " dxl DATABASE OUT_DIR\n";
        return kCliExitUsage;
    }
    const std::string& strDatabase = args[0];
    const std::string& strOutDir = args[1];
    CNotesStoreReader reader;
    if (reader.Open(strDatabase) != LNNOERROR) {
        PrintCliError(err, strDatabase, reader.GetLastErrorText());
        return kCliExitFailure;
    }
    CDxlExportReport report;
    std::string strError;
    bool bDone = false;
    {
        CStopSignals stopSignals;
        CDxlExportOptions options;
        options.IsStopRequested = IsCliStopRequested;
        options.Read = MakeMailReadOptionsFromEnvironment();
        bDone = ExportDxl(reader, strOutDir, &report, &strError, options);
    }
    // The files are listed before bDone is checked, so files written before a failure are still
    // reported.
    for (const CDxlIndexEntry& entry : report.Files) {
        out << entry.FileName << ": " << entry.DocumentCount << (entry.DocumentCount == 1 ? " document" : " documents");
        out << (entry.FolderName.empty() ? std::string(" in no folder") : " of folder " + FormatDumpValue(entry.FolderName))
            << '\n';
    }
    for (const std::string& strRefused : report.Refused)
        PrintCliError(err, strDatabase, strRefused + "; left out of the export");
    if (!bDone) {
        PrintCliError(err, "dxl", strError);
        return kCliExitFailure;
    }
    out << "Exported " << report.DocumentsWritten << " documents into " << report.Files.size() << " files and "
        << kDxlIndexFileName << " in " << strOutDir << '\n';
    // Refused documents make the status kCliExitFailure even though the export itself finished.
    return report.Refused.empty() ? kCliExitOk : kCliExitFailure;
}
