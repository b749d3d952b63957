/*
 * Runs one conversion from the command line. ParseArguments fills CConvertArguments.
 * RunConvertCommand then checks the source folder, builds the folder tree and the settings, and
 * hands CCliConversionHost, the converter, the tree and the settings to ConversionWorker. The host
 * writes the worker's log entries to out and, on a terminal only, a throttled progress line to
 * err. Its IsRunning turns false once IsCliStopRequested reports true. After the worker returns,
 * the result decides which error lines are printed and the exit status.
 */
#include "cli/convert_command.h"

#include "cli/cli_command.h"
#include "cli/source_folders.h"
#include "cli/stop_signals.h"

#include "foldertree/folder_listing.h"
#include "foldertree/folder_tree.h"
#include "notes/conversion_host.h"
#include "notes/conversion_run.h"
#include "notes/mail_converter.h"
#include "notes/progress_text.h"
#include "platform/utf_convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kConvertUsage =
    "usage: orvane-eml2nsf-cli convert SOURCE_DIR (--new DEST_DIR | --existing FILE) [--html] "
    "[--skip-existing] [--all-files] [--only RELATIVE_FOLDER ...]";

// Log lines on out, flushed one by one: a line that was printed stands for a document
// that is in the database, even if the process is killed right after. The progress
// line lives on err, redrawn at most ten times a second and cleared around each log
// line so that the two never mix on one terminal.
class CCliConversionHost : public CConversionHost {
public:
    // When bShowProgress is false, ShowProgress does nothing, so m_bProgressShown stays false and
    // neither progress method ever writes to err.
    CCliConversionHost(std::ostream& out, std::ostream& err, bool bShowProgress)
        : m_out(out), m_err(err), m_bProgressWanted(bShowProgress)
    {
    }

    // False either after SetRunning(false) or once IsCliStopRequested reports true.
    bool IsRunning() const override { return m_bRunning && !IsCliStopRequested(); }
    void SetRunning(bool bRunning) override { m_bRunning = bRunning; }

    void AppendLogEntry(const CConversionLogEntry& entry) override
    {
        // The order is: clear the progress line, write and flush the log line, then redraw. This
        // way a log line never starts after progress text on the same terminal row.
        ClearProgressLine();
        m_out << Utf16ToUtf8(FormatLogLine(entry)) << '\n';
        m_out.flush();
        DrawProgressLine();
    }

    void ShowProgress(bool bShow) override
    {
        if (!m_bProgressWanted)
            return;
        if (!bShow)
            ClearProgressLine();
        m_bProgressShown = bShow;
        // Restarting the clock and emptying the text means a new progress phase measures time from
        // here and draws nothing until its first report.
        m_started = std::chrono::steady_clock::now();
        m_strProgress.clear();
    }

    void ReportProgress(const CConversionProgress& progress) override
    {
        if (!m_bProgressShown)
            return;
        const auto now = std::chrono::steady_clock::now();
        // At most one redraw per 100 ms; reports in between are dropped, not queued. m_lastDraw
        // starts at the clock's epoch, so the first report always draws.
        if (now - m_lastDraw < std::chrono::milliseconds(100))
            return;
        m_lastDraw = now;
        ClearProgressLine();
        m_strProgress = FormatProgressLine(progress, std::chrono::duration<double>(now - m_started).count());
        DrawProgressLine();
    }

    // The command line shows the run's outcome from its result and its log lines.
    void ShowClosingMessage(EConversionClosing) override {}

private:
    void ClearProgressLine()
    {
        if (m_bProgressShown && m_bProgressDrawn) {
            // The carriage return moves the cursor to column 0 and the ANSI erase-line sequence
            // clears the rest of the row. No newline is written, so the progress line keeps
            // reusing one row.
            m_err << "\r\033[K";
            m_err.flush();
            m_bProgressDrawn = false;
        }
    }
    void DrawProgressLine()
    {
        // m_bProgressDrawn records that there is text on the row, so ClearProgressLine erases only
        // when something was drawn.
        if (m_bProgressShown && !m_strProgress.empty()) {
            m_err << m_strProgress;
            m_err.flush();
            m_bProgressDrawn = true;
        }
    }

    std::ostream& m_out;
    std::ostream& m_err;
    const bool m_bProgressWanted;
    bool m_bRunning = false;
    bool m_bProgressShown = false;
    bool m_bProgressDrawn = false;
    std::string m_strProgress;
    std::chrono::steady_clock::time_point m_lastDraw{};
    std::chrono::steady_clock::time_point m_started{};
};

struct CConvertArguments {
    std::string Source;
    std::optional<std::string> NewDestination;
    std::optional<std::string> ExistingDatabase;
    bool Html = false;
    bool SkipExisting = false;
    bool AllFiles = false;
    std::vector<std::string> Only;
};

int UsageError(std::ostream& err, std::string_view strReason)
{
    return ReportUsageError(err, "convert", strReason, kConvertUsage);
}

// Returns an exit status, after the error and usage lines, when the arguments are wrong; returns
// nullopt when parsed is ready to use.
std::optional<int> ParseArguments(std::span<const std::string> args, CConvertArguments& parsed, std::ostream& err)
{
    bool bHaveSource = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // Options that take a value consume args[i + 1] through ++i, so the value is never seen as
        // SOURCE_DIR.
        const bool bHasValue = i + 1 < args.size();
        if (strArg == "--new" || strArg == "--existing" || strArg == "--only") {
            if (!bHasValue)
                return UsageError(err, strArg + " needs a value");
            const std::string& strValue = args[++i];
            if (strArg == "--only") {
                parsed.Only.push_back(strValue);
            } else if (parsed.NewDestination || parsed.ExistingDatabase) {
                return UsageError(err, "give one of --new and --existing, once");
            } else if (strArg == "--new") {
                parsed.NewDestination = strValue;
            } else {
                parsed.ExistingDatabase = strValue;
            }
        } else if (strArg == "--html") {
            parsed.Html = true;
        } else if (strArg == "--skip-existing") {
            parsed.SkipExisting = true;
        } else if (strArg == "--all-files") {
            parsed.AllFiles = true;
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            return UsageError(err, "unknown option " + strArg);
        } else if (bHaveSource) {
            return UsageError(err, "more than one SOURCE_DIR");
        } else {
            parsed.Source = strArg;
            bHaveSource = true;
        }
    }
    // An empty-string argument counts as given and is rejected here.
    if (!bHaveSource || parsed.Source.empty())
        return UsageError(err, "SOURCE_DIR is missing");
    if (!parsed.NewDestination && !parsed.ExistingDatabase)
        return UsageError(err, "give --new DEST_DIR or --existing FILE");
    if ((parsed.NewDestination && parsed.NewDestination->empty())
        || (parsed.ExistingDatabase && parsed.ExistingDatabase->empty()))
        return UsageError(err, "an empty path is no destination");
    return std::nullopt;
}

} // namespace

std::string FormatProgressLine(const CConversionProgress& progress, double dSeconds)
{
    // Produces, for example, "Inbox: <run progress>; 12 converted, 0 failed, 1 could not be read".
    // The folder name is passed through EscapeLogText.
    return Utf16ToUtf8(EscapeLogText(progress.FolderName)) + ": "
        + FormatRunProgress(progress.MessagesDone, progress.MessagesTotal, dSeconds) + "; "
        + std::to_string(progress.Counts.nConverted) + " converted, " + std::to_string(progress.Counts.nFailed)
        + " failed, " + std::to_string(progress.Counts.nUnreadable) + " could not be read";
}

int RunConvertCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    CConvertArguments parsed;
    if (const std::optional<int> nExit = ParseArguments(args, parsed, err))
        return *nExit;

    const std::string strSource = AbsolutePath(parsed.Source);
    struct stat info {};
    // A failed stat and a path that is not a directory both give the same message and the usage
    // status.
    if (::stat(strSource.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        PrintCliError(err, parsed.Source, "not a folder");
        return kCliExitUsage;
    }

    CFolderTree tree;
    tree.SetMessageFileRule(parsed.AllFiles ? EMessageFileRule::AnyMessage : EMessageFileRule::EmlName);
    CFolderTreeItem* pRoot = tree.FillFolderTree(strSource);
    if (!CheckOnlyFolders(tree, pRoot, parsed.Only, err))
        return kCliExitUsage;

    CConversionSettings settings;
    if (parsed.NewDestination) {
        settings.DestinationPath = AbsolutePath(*parsed.NewDestination);
        // A --new destination always ends in '/', so "out" becomes an absolute path ending in
        // "/out/". An --existing path stays a file path.
        if (settings.DestinationPath.back() != '/')
            settings.DestinationPath += '/';
    } else {
        settings.UseExistingDatabase = true;
        settings.DestinationPath = AbsolutePath(*parsed.ExistingDatabase);
    }
    settings.SaveAsHtml = parsed.Html;
    settings.SkipExisting = parsed.SkipExisting;
    settings.Read = MakeMailReadOptionsFromEnvironment();

    CMailConverter converter;
    converter.PrepareSession();

    // Progress is shown only when err is the real std::cerr and standard error is a terminal.
    // Other streams, as in tests, and redirected standard error get no progress line or escape
    // codes.
    const bool bProgress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    CCliConversionHost host(out, err, bProgress);
    CConversionResult result;
    {
        // stopSignals lives only for the worker call; it is destroyed before output is checked and
        // error lines are printed.
        CStopSignals stopSignals;
        host.SetRunning(true);
        result = ConversionWorker(host, converter, tree, settings);
    }
    // a log that could not be written (a full disk, a closed pipe) is a failed run
    const bool bLogWritten = CheckOutputWritten(out, err);

    // A database that could not be created or opened, without a stop, gets the usage status and
    // the worker's reason.
    if (!result.DatabaseOpened && !result.Stopped) {
        PrintCliError(err, settings.UseExistingDatabase ? "Database not opened" : "Database not created",
                      result.FailureReason);
        return kCliExitUsage;
    }
    if (result.Stopped)
        PrintCliError(err, "convert", "stopped before every folder was converted");
    if (result.DatabaseIncomplete)
        PrintCliError(err, result.DatabasePath,
                      "incomplete: keep " + result.DatabasePath + "-wal beside it, it holds the last documents");
    // kCliExitOk needs all four conditions. For example, every message converted but a stop
    // requested still gives kCliExitFailure.
    return result.Counts.AllConverted() && !result.Stopped && !result.DatabaseIncomplete && bLogWritten
        ? kCliExitOk
        : kCliExitFailure;
}
