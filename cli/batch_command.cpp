/*
 * Runs the batch command: reads a CSV manifest of mailboxes, then converts each one by spawning
 * this program's own convert command as a child, up to --jobs at a time. CBatchRun::Run loads an
 * earlier run's outcomes from summary.csv, passes over mailboxes already converted, and repeats
 * Start, Pump and DrawProgress until nothing is pending or running. Pump polls the children's
 * pipes, ReadFrom cuts their output into lines, and TakeLine with TakeLogLine turns those lines
 * into counts and first errors. Each start and finish rewrites summary.csv and summary.json, and a
 * later run reads that file to continue a stopped batch.
 */
#include "cli/batch_command.h"

#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/csv_text.h"

#include "foldertree/folder_listing.h"
#include "foldertree/folder_tree.h"
#include "foldertree/message_scan.h"
#include "notes/mail_converter.h"
#include "notes/progress_text.h"
#include "notes/target_database.h"
#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// environ is handed to posix_spawn, so children inherit this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBatchUsage = "usage: orvane-eml2nsf-cli batch MANIFEST [--jobs N] [--all-files]";
constexpr const char* kSummaryCsv = "summary.csv";
constexpr const char* kSummaryJson = "summary.json";
constexpr const char* kLogFolder = "batch-logs";
// These columns are required in the header; "files" is optional and so is not listed here.
constexpr std::string_view kManifestColumns[] = {"source", "destination", "format", "folders"};
// An optional column: which files of the mailbox are messages, "eml" (.eml names), "all"
// (as convert --all-files) or empty (the batch's own choice).
constexpr const char* kFilesColumn = "files";

// How a mailbox stands; "converted" is the only state a later run does not touch again.
constexpr const char* kStateConverted = "converted";
constexpr const char* kStateFailed = "failed";
constexpr const char* kStateRunning = "running";  // started by a run that ended before it
constexpr const char* kStateNotStarted = "not started";

// One validated manifest row. Folders holds the parts of the semicolon-separated folders field,
// with empty parts dropped.
struct CMailbox {
    std::string Source;       // as the manifest gives it
    std::string Destination;  // as the manifest gives it
    bool Html = false;
    bool AllFiles = false;
    std::vector<std::string> Folders;
};

// The per-mailbox record that both summary files are written from and that a later run reads back.
// Only State and Database steer that later run; the counts are reset when a convert starts.
struct CMailboxOutcome {
    std::string State = kStateNotStarted;
    std::string Database;  // the database it goes into, once known
    int ExitStatus = -1;   // of its convert; -1 while none ended
    int64_t Converted = 0;
    int64_t Failed = 0;
    int64_t Unreadable = 0;
    int64_t Skipped = 0;
    double Seconds = 0;
    std::string FirstError;
};

// ReadEarlierOutcomes reads fields by index, so a change to this order must be mirrored there and
// in WriteSummaries.
constexpr const char* kSummaryColumns[] = {"source",     "destination", "database", "state",   "exit_status",
                                           "converted",  "failed",      "unreadable", "skipped", "seconds",
                                           "first_error"};

// Only spaces and tabs are removed, and an all-blank field becomes empty: " html\t" gives "html".
std::string Trimmed(std::string_view text)
{
    const size_t nFirst = text.find_first_not_of(" \t");
    if (nFirst == std::string_view::npos)
        return {};
    return std::string(text.substr(nFirst, text.find_last_not_of(" \t") - nFirst + 1));
}

// The manifest's rows as mailboxes; false with the reason in strError.
// bAllFiles is what an empty or missing "files" field means.
bool ReadManifest(const std::string& strPath, bool bAllFiles, std::vector<CMailbox>& vecMailboxes,
                  std::string& strError)
{
    std::string strText;
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        strError = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // The whole manifest is read into memory before parsing.
    strText.assign(std::istreambuf_iterator<char>(file), {});
    std::vector<CCsvRow> vecRows;
    if (!ParseCsv(strText, vecRows, strError))
        return false;
    // An empty file has no header row. A header with no data rows is accepted and gives no
    // mailboxes.
    if (vecRows.empty()) {
        strError = "no header row \"source,destination,format,folders\"";
        return false;
    }
    std::map<std::string, size_t> mapColumns;
    // Header names are trimmed and mapped to their index, so columns may come in any order; a
    // repeated name keeps its last position.
    for (size_t i = 0; i < vecRows[0].size(); ++i)
        mapColumns[Trimmed(vecRows[0][i])] = i;
    for (const std::string_view strColumn : kManifestColumns) {
        if (!mapColumns.contains(std::string(strColumn))) {
            strError = "the header row has no column \"" + std::string(strColumn) + "\"";
            return false;
        }
    }
    for (size_t nRow = 1; nRow < vecRows.size(); ++nRow) {
        const CCsvRow& row = vecRows[nRow];
        // A short row gives empty strings for its missing columns instead of failing, and "files"
        // may be absent from the header altogether.
        const auto field = [&](const char* pszName) {
            const auto column = mapColumns.find(pszName);
            return column != mapColumns.end() && column->second < row.size() ? row[column->second] : std::string();
        };
        // The header is row 1, so the first data row is reported as row 2.
        const std::string strWhere = "row " + std::to_string(nRow + 1) + ": ";
        CMailbox mailbox;
        // Source and destination are kept untrimmed, because they also key the earlier outcomes.
        mailbox.Source = field("source");
        mailbox.Destination = field("destination");
        const std::string strFormat = Trimmed(field("format"));
        if (mailbox.Source.empty() || mailbox.Destination.empty()) {
            strError = strWhere + "source and destination must not be empty";
            return false;
        }
        if (strFormat != "" && strFormat != "text" && strFormat != "html") {
            strError = strWhere + "format must be text, html or empty, not \"" + strFormat + "\"";
            return false;
        }
        // An empty format means text.
        mailbox.Html = strFormat == "html";
        const std::string strFiles = Trimmed(field(kFilesColumn));
        if (strFiles != "" && strFiles != "eml" && strFiles != "all") {
            strError = strWhere + "files must be eml, all or empty, not \"" + strFiles + "\"";
            return false;
        }
        // An explicit "eml" overrides --all-files; only an empty field falls back to bAllFiles.
        mailbox.AllFiles = strFiles == "all" || (strFiles.empty() && bAllFiles);
        const std::string strFolders = field("folders");
        // The <= lets the text after the last ';' be taken. "Inbox;;Sent" gives Inbox and Sent; an
        // empty field gives no folders and so no --only arguments.
        for (size_t nStart = 0; nStart <= strFolders.size();) {
            const size_t nEnd = std::min(strFolders.find(';', nStart), strFolders.size());
            if (nEnd > nStart)
                mailbox.Folders.push_back(strFolders.substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
        vecMailboxes.push_back(std::move(mailbox));
    }
    return true;
}

using CMailboxKey = std::pair<std::string, std::string>;  // source and destination as given

// What an earlier run wrote into summary.csv: each mailbox's state and database.
std::map<CMailboxKey, CMailboxOutcome> ReadEarlierOutcomes(const std::string& strSummaryPath)
{
    std::map<CMailboxKey, CMailboxOutcome> mapOutcomes;
    std::ifstream file(strSummaryPath, std::ios::binary);
    // A missing or unparsable summary counts as no earlier run, and every mailbox then starts as
    // not started.
    if (!file)
        return mapOutcomes;
    const std::string strText{std::istreambuf_iterator<char>(file), {}};
    std::vector<CCsvRow> vecRows;
    std::string strError;
    if (!ParseCsv(strText, vecRows, strError))
        return mapOutcomes;
    for (size_t nRow = 1; nRow < vecRows.size(); ++nRow) {
        const CCsvRow& row = vecRows[nRow];
        // Rows of another width are skipped rather than misread.
        if (row.size() != std::size(kSummaryColumns))
            continue;
        // strtoll gives 0 for empty or non-numeric text, so a damaged count reads as 0.
        const auto number = [&](size_t nColumn) { return std::strtoll(row[nColumn].c_str(), nullptr, 10); };
        CMailboxOutcome outcome;
        outcome.Database = row[2];
        outcome.State = row[3];
        // WriteSummaries writes -1 as an empty field, so an empty field becomes -1 again.
        outcome.ExitStatus = row[4].empty() ? -1 : static_cast<int>(number(4));
        outcome.Converted = number(5);
        outcome.Failed = number(6);
        outcome.Unreadable = number(7);
        outcome.Skipped = number(8);
        outcome.Seconds = std::strtod(row[9].c_str(), nullptr);
        outcome.FirstError = row[10];
        // The key is source and destination exactly as written, so a row whose text changed is a
        // new mailbox. A duplicate key keeps the last row.
        mapOutcomes[{row[0], row[1]}] = std::move(outcome);
    }
    return mapOutcomes;
}

std::string FormatSeconds(double dSeconds)
{
    char szText[32];
    // One decimal place: 12.345 gives "12.3".
    std::snprintf(szText, sizeof szText, "%.1f", dSeconds);
    return szText;
}

// Writes strText to strPath through a temporary file, so that a reader (or the next
// run) never finds half a summary.
bool ReplaceFile(const std::string& strPath, const std::string& strText)
{
    const std::string strTemp = strPath + ".tmp";
    {
        std::ofstream file(strTemp, std::ios::binary | std::ios::trunc);
        file << strText;
        // The stream is flushed before it is tested, so a write error shows here rather than being
        // lost when the file closes.
        file.flush();
        if (!file)
            return false;
    }
    // The temporary file sits beside the target, so rename swaps the whole file in one step within
    // the same folder.
    return std::rename(strTemp.c_str(), strPath.c_str()) == 0;
}

bool WriteSummaries(const std::string& strFolder, const std::vector<CMailbox>& vecMailboxes,
                    const std::vector<CMailboxOutcome>& vecOutcomes)
{
    // The header row comes first. vecOutcomes must run parallel to vecMailboxes, one outcome at
    // each mailbox's index.
    std::string strCsv = FormatCsvRow(CCsvRow(std::begin(kSummaryColumns), std::end(kSummaryColumns)));
    std::string strJson = "{\"mailboxes\": [";
    for (size_t i = 0; i < vecMailboxes.size(); ++i) {
        const CMailbox& mailbox = vecMailboxes[i];
        const CMailboxOutcome& outcome = vecOutcomes[i];
        strCsv += FormatCsvRow({mailbox.Source, mailbox.Destination, outcome.Database, outcome.State,
                                outcome.ExitStatus < 0 ? std::string() : std::to_string(outcome.ExitStatus),
                                std::to_string(outcome.Converted), std::to_string(outcome.Failed),
                                std::to_string(outcome.Unreadable), std::to_string(outcome.Skipped),
                                FormatSeconds(outcome.Seconds), outcome.FirstError});
        if (i > 0)
            strJson += ", ";
        CJsonObjectWriter object(strJson);
        object.Bytes("source", mailbox.Source)
            .Bytes("destination", mailbox.Destination)
            .Bytes("database", outcome.Database)
            .Ascii("state", outcome.State);
        // An exit status of -1 becomes JSON null, just as it becomes an empty CSV field.
        if (outcome.ExitStatus < 0)
            object.Member("exit_status") += "null";
        else
            object.Int("exit_status", outcome.ExitStatus);
        object.Int("converted", outcome.Converted)
            .Int("failed", outcome.Failed)
            .Int("unreadable", outcome.Unreadable)
            .Int("skipped", outcome.Skipped);
        // Seconds goes in as raw member text, so it keeps the same one-decimal form as in the CSV.
        object.Member("seconds") += FormatSeconds(outcome.Seconds);
        object.Bytes("first_error", outcome.FirstError);
        object.Close();
    }
    strJson += "]}\n";
    // The JSON file is written even when the CSV write fails; the result is true only if both
    // files were replaced.
    const bool bCsv = ReplaceFile(JoinFolderPath(strFolder, kSummaryCsv), strCsv);
    return ReplaceFile(JoinFolderPath(strFolder, kSummaryJson), strJson) && bCsv;
}

// A path of the manifest, taken from the manifest's folder when relative.
std::string ResolvePath(const std::string& strFolder, const std::string& strPath)
{
    const fs::path path(strPath);
    // For example, folder /data/batch and path ../mail/a give /data/mail/a; an absolute path
    // ignores the folder.
    return TrimFolderPath((path.is_absolute() ? path : fs::path(strFolder) / path).lexically_normal().string());
}

std::string SelfProgramPath()
{
    std::string strExe(4096, '\0');
    // readlink adds no terminator. A result that fills all 4096 bytes may be cut off, so it is
    // treated like a failure and an empty path is returned.
    const ssize_t nLength = ::readlink("/proc/self/exe", strExe.data(), strExe.size());
    if (nLength <= 0 || static_cast<size_t>(nLength) >= strExe.size())
        return {};
    strExe.resize(static_cast<size_t>(nLength));
    return strExe;
}

// The messages a mailbox's convert will name, for the progress line: every message
// file of every folder of its tree.
int64_t CountMailboxMessages(const std::string& strSource, EMessageFileRule rule)
{
    CFolderTree tree;
    tree.SetMessageFileRule(rule);
    int64_t nCount = 0;
    // listed as its convert lists them, mailbox files included
    CMessageScan scan;
    for (CFolderTreeItem* pItem = tree.FillFolderTree(strSource); pItem; pItem = tree.GetNextItem(pItem)) {
        // Counts are summed over the items whose data is 1; a folder whose listing fails adds
        // nothing.
        if (tree.GetItemData(pItem) == 1 && scan.List(tree.GetItemFolderPath(pItem), nullptr, rule))
            nCount += static_cast<int64_t>(scan.GetCount());
    }
    return nCount;
}

// One running convert: its pipes, its log and what its lines told so far.
struct CRunningMailbox {
    // The index into m_vecMailboxes and m_vecOutcomes.
    size_t Index = 0;
    pid_t Pid = -1;
    CFileDescriptor Out;  // the child's standard output
    CFileDescriptor Err;  // the child's standard error
    // The bytes after the last newline, kept until the rest of the line arrives.
    std::string OutPending;
    std::string ErrPending;
    // Opened for appending, so a mailbox that is run again adds to its earlier log.
    std::unique_ptr<std::ofstream> Log;
    std::chrono::steady_clock::time_point Started;
};

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// What one log line of a convert tells: a message done, the first error, the counts.
// Returns true when the line names a message.
bool TakeLogLine(const std::string& strLine, CMailboxOutcome& outcome)
{
    // A message counts as failed when it could not be saved or its file could not be read.
    const bool bFailedMessage = strLine.find(" could not be saved: ") != std::string::npos
        || strLine.rfind("Could not read file: ", 0) == 0;
    // An unreadable folder can become the first error but is not a message, so it does not add to
    // the progress count.
    if ((bFailedMessage || strLine.rfind("Could not read folder: ", 0) == 0) && outcome.FirstError.empty())
        outcome.FirstError = strLine;
    long long nConverted = 0;
    long long nFailed = 0;
    long long nUnreadable = 0;
    // The closing count line replaces any earlier counts. It returns false, so it is not counted
    // as a message.
    if (std::sscanf(strLine.c_str(), "Converted %lld messages, %lld failed, %lld could not be read", &nConverted,
                    &nFailed, &nUnreadable) == 3) {
        outcome.Converted = nConverted;
        outcome.Failed = nFailed;
        outcome.Unreadable = nUnreadable;
        // ", N skipped" follows only when the run skipped messages
        long long nSkipped = 0;
        int nMatched = 0;
        // 20 is the length of " could not be read, ", so scanning starts at the number that
        // follows. %n stays 0 unless "skipped" also matched: "..., 0 could not be read, 3 skipped"
        // sets Skipped to 3.
        if (const size_t nAt = strLine.find(" could not be read, "); nAt != std::string::npos
            && std::sscanf(strLine.c_str() + nAt + 20, "%lld skipped%n", &nSkipped, &nMatched) == 1 && nMatched > 0)
            outcome.Skipped = nSkipped;
        return false;
    }
    // A failed message, a message being saved, or one already in the database each add one to the
    // progress.
    return bFailedMessage || EndsWith(strLine, "  is saving....") || EndsWith(strLine, " is already in the database.");
}

class CBatchRun {
public:
    CBatchRun(std::string strFolder, std::vector<CMailbox> vecMailboxes, unsigned nJobs, std::string strProgram,
              std::ostream& out, std::ostream& err, bool bProgress)
        : m_strFolder(std::move(strFolder)), m_vecMailboxes(std::move(vecMailboxes)), m_nJobs(nJobs),
          m_strProgram(std::move(strProgram)), m_out(out), m_err(err), m_bProgress(bProgress)
    {
        // One outcome per mailbox from the start, each not started, so the two vectors share
        // indices.
        m_vecOutcomes.resize(m_vecMailboxes.size());
    }

    int Run()
    {
        const std::map<CMailboxKey, CMailboxOutcome> mapEarlier =
            ReadEarlierOutcomes(JoinFolderPath(m_strFolder, kSummaryCsv));
        std::vector<size_t> vecPending;
        for (size_t i = 0; i < m_vecMailboxes.size(); ++i) {
            // An earlier outcome replaces the fresh one, carrying its state and database into this
            // run.
            const auto found = mapEarlier.find({m_vecMailboxes[i].Source, m_vecMailboxes[i].Destination});
            if (found != mapEarlier.end())
                m_vecOutcomes[i] = found->second;
            if (m_vecOutcomes[i].State == kStateConverted) {
                ++m_nMailboxesDone;
                m_out << "Already converted: " << m_vecMailboxes[i].Source << '\n';
            } else {
                vecPending.push_back(i);
            }
            // With progress on, every mailbox's tree is walked before any convert starts. A
            // converted mailbox adds its messages to both done and total.
            if (m_bProgress) {
                const CMailbox& mailbox = m_vecMailboxes[i];
                const int64_t nMessages = CountMailboxMessages(
                    ResolvePath(m_strFolder, mailbox.Source),
                    mailbox.AllFiles ? EMessageFileRule::AnyMessage : EMessageFileRule::EmlName);
                m_nMessagesTotal += nMessages;
                m_nMessagesDone += m_vecOutcomes[i].State == kStateConverted ? nMessages : 0;
            }
        }
        // The pace of this run leaves out what an earlier one did, and the counting above.
        m_nMessagesDoneAtStart = m_nMessagesDone;
        m_started = std::chrono::steady_clock::now();
        std::error_code error;
        // A failure to make the log folder does not stop the run.
        fs::create_directories(JoinFolderPath(m_strFolder, kLogFolder), error);

        // The list is reversed, so taking from the back starts mailboxes in manifest order.
        std::reverse(vecPending.begin(), vecPending.end());
        while (!vecPending.empty() || !m_vecRunning.empty()) {
            // The jobs are refilled up to m_nJobs before each pump. A Start that fails calls
            // Finished at once and adds nothing to m_vecRunning, so the loop moves on to the next
            // pending mailbox.
            while (!vecPending.empty() && m_vecRunning.size() < m_nJobs) {
                Start(vecPending.back());
                vecPending.pop_back();
            }
            Pump();
            DrawProgress();
        }
        ClearProgress();
        (void)WriteSummaries(m_strFolder, m_vecMailboxes, m_vecOutcomes);
        m_out << "Mailboxes converted: " << CountConverted() << " of " << m_vecMailboxes.size() << ".\n";
        // The run succeeds only when every mailbox is converted, counting those finished by
        // earlier runs.
        return CountConverted() == m_vecMailboxes.size() ? kCliExitOk : kCliExitFailure;
    }

private:
    size_t CountConverted() const
    {
        return static_cast<size_t>(std::count_if(m_vecOutcomes.begin(), m_vecOutcomes.end(),
                                                 [](const CMailboxOutcome& o) { return o.State == kStateConverted; }));
    }

    // The database the mailbox goes into: the one an earlier run began, an existing
    // .nsf file the manifest names, or a new one made now in the destination folder (so
    // that a run that is stopped leaves a database the next run continues). Returns
    // whether the database may hold messages of this mailbox already.
    bool ChooseDatabase(size_t nIndex, std::string& strError)
    {
        CMailboxOutcome& outcome = m_vecOutcomes[nIndex];
        // Any state other than not started means an earlier convert may already have written into
        // the database; the caller then passes --skip-existing.
        const bool bStartedBefore = outcome.State != kStateNotStarted;
        struct stat info {};
        // A remembered database that still exists is reused first.
        if (!outcome.Database.empty() && ::stat(outcome.Database.c_str(), &info) == 0)
            return bStartedBefore;
        const std::string strDestination = ResolvePath(m_strFolder, m_vecMailboxes[nIndex].Destination);
        // Otherwise a regular file at the destination is taken as the database. Anything else
        // leads to a new database made under the destination.
        if (::stat(strDestination.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            outcome.Database = strDestination;
            return bStartedBefore;
        }
        CMailConverter converter;
        converter.PrepareSession();
        const std::time_t now = std::time(nullptr);
        std::tm localTime{};
        localtime_r(&now, &localTime);
        std::string strRunFolder;
        LNDatabase database;
        const std::string strTemplate = GetTemplatePath();
        // The template, the destination folder with a trailing slash, and the current local time
        // go to CreateRunDatabase, which fills strRunFolder.
        if (strTemplate.empty() || CreateRunDatabase(converter.NotesSession, strTemplate, strDestination + "/",
                                                     localTime, strRunFolder, database, strError) != LNNOERROR) {
            // An empty template path gets its own message; otherwise strError is whatever
            // CreateRunDatabase set.
            if (strTemplate.empty())
                strError = "Cannot find the folder of the running program, where the template sample.nsf lives";
            return false;
        }
        (void)database.Close();
        // Only the new database's path is kept, for the child's --existing. A database made just
        // now holds no messages, so false is returned.
        ReleaseRunFolder(strRunFolder);
        outcome.Database = strRunFolder + kNewDatabaseFileName;
        return false;
    }

    void Start(size_t nIndex)
    {
        const CMailbox& mailbox = m_vecMailboxes[nIndex];
        CMailboxOutcome& outcome = m_vecOutcomes[nIndex];
        // The counts and error from any earlier attempt are cleared; this convert's own lines set
        // them again.
        outcome.FirstError.clear();
        outcome.Converted = outcome.Failed = outcome.Unreadable = outcome.Skipped = 0;
        const std::string strSource = ResolvePath(m_strFolder, mailbox.Source);
        struct stat info {};
        // no database is made for a mailbox that is not there
        if (::stat(strSource.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            outcome.State = kStateFailed;
            outcome.FirstError = strSource + ": not a folder";
            Finished(nIndex);
            return;
        }
        std::string strError;
        const bool bResume = ChooseDatabase(nIndex, strError);
        // An empty database path or any error fails the mailbox before anything is spawned.
        if (outcome.Database.empty() || !strError.empty()) {
            outcome.State = kStateFailed;
            outcome.FirstError = "Database not created: " + strError;
            Finished(nIndex);
            return;
        }
        // argv[0] is the program path. --existing always points the child at the chosen database,
        // and each manifest folder becomes its own --only.
        std::vector<std::string> vecArgs{m_strProgram, "convert", strSource,
                                         "--existing", outcome.Database};
        if (mailbox.Html)
            vecArgs.emplace_back("--html");
        if (mailbox.AllFiles)
            vecArgs.emplace_back("--all-files");
        if (bResume)
            vecArgs.emplace_back("--skip-existing");
        for (const std::string& strFolder : mailbox.Folders) {
            vecArgs.emplace_back("--only");
            vecArgs.push_back(strFolder);
        }

        // the database is remembered before any message can go in, so that a run killed
        // from now on is continued in it
        outcome.State = kStateRunning;
        outcome.ExitStatus = -1;
        (void)WriteSummaries(m_strFolder, m_vecMailboxes, m_vecOutcomes);

        CRunningMailbox running;
        running.Index = nIndex;
        running.Started = std::chrono::steady_clock::now();
        // Each mailbox gets its own log, numbered from 1 in manifest order: the third mailbox
        // writes mailbox-3.log.
        running.Log = std::make_unique<std::ofstream>(
            JoinFolderPath(JoinFolderPath(m_strFolder, kLogFolder), "mailbox-" + std::to_string(nIndex + 1) + ".log"),
            std::ios::binary | std::ios::app);
        int outPipe[2];
        int errPipe[2];
        // O_CLOEXEC keeps every pipe end out of other children, so a pipe reaches end of file when
        // its own child ends. dup2 in the child clears the flag on stdout and stderr.
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
            outcome.State = kStateFailed;
            outcome.FirstError = std::string("cannot start its conversion: ") + std::strerror(errno);
            Finished(nIndex);
            return;
        }
        running.Out = CFileDescriptor(outPipe[0]);
        running.Err = CFileDescriptor(errPipe[0]);
        // Only the read ends are kept in running; the write ends are local to Start.
        CFileDescriptor childOut(outPipe[1]);
        CFileDescriptor childErr(errPipe[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childOut.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childErr.Get(), STDERR_FILENO);
        std::vector<char*> vecArgv;
        // These pointers point into vecArgs, which must outlive the posix_spawn call.
        for (std::string& strArg : vecArgs)
            vecArgv.push_back(strArg.data());
        vecArgv.push_back(nullptr);
        // never through a shell: the paths of the manifest go to the child as they are
        const int nSpawned = ::posix_spawn(&running.Pid, m_strProgram.c_str(), &actions, nullptr, vecArgv.data(),
                                           environ);
        posix_spawn_file_actions_destroy(&actions);
        if (nSpawned != 0) {
            outcome.State = kStateFailed;
            outcome.FirstError = std::string("cannot start its conversion: ") + std::strerror(nSpawned);
            Finished(nIndex);
            return;
        }
        // A mailbox joins m_vecRunning only after a successful spawn.
        m_vecRunning.push_back(std::move(running));
    }

    // Reads what the children wrote, for up to a tenth of a second, and finishes those
    // that ended.
    void Pump()
    {
        std::vector<pollfd> vecPoll;
        for (const CRunningMailbox& running : m_vecRunning) {
            // A closed pipe gets fd -1, which poll ignores, so each child keeps its slots at 2i
            // and 2i+1.
            vecPoll.push_back({running.Out.IsValid() ? running.Out.Get() : -1, POLLIN, 0});
            vecPoll.push_back({running.Err.IsValid() ? running.Err.Get() : -1, POLLIN, 0});
        }
        // The 100 ms timeout wakes the loop at least ten times a second to redraw progress. A poll
        // error skips this round.
        if (::poll(vecPoll.data(), vecPoll.size(), 100) < 0)
            return;
        for (size_t i = 0; i < m_vecRunning.size(); ++i) {
            CRunningMailbox& running = m_vecRunning[i];
            if (vecPoll[2 * i].revents != 0)
                ReadFrom(running, running.Out, running.OutPending, false);
            if (vecPoll[2 * i + 1].revents != 0)
                ReadFrom(running, running.Err, running.ErrPending, true);
        }
        for (auto it = m_vecRunning.begin(); it != m_vecRunning.end();) {
            // A child is reaped only after both its pipes reach end of file, so all of its output
            // has been read first.
            if (it->Out.IsValid() || it->Err.IsValid()) {
                ++it;
                continue;
            }
            int nStatus = 0;
            while (::waitpid(it->Pid, &nStatus, 0) < 0 && errno == EINTR) {
            }
            CMailboxOutcome& outcome = m_vecOutcomes[it->Index];
            // A child killed by a signal gets 128 plus the signal number: SIGKILL (9) gives 137.
            outcome.ExitStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
            outcome.State = outcome.ExitStatus == kCliExitOk ? kStateConverted : kStateFailed;
            if (outcome.State == kStateFailed && outcome.FirstError.empty())
                outcome.FirstError = "convert ended with exit status " + std::to_string(outcome.ExitStatus);
            outcome.Seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - it->Started).count();
            const size_t nIndex = it->Index;
            // erase returns the next element, so no child is skipped.
            it = m_vecRunning.erase(it);
            Finished(nIndex);
        }
    }

    void ReadFrom(CRunningMailbox& running, CFileDescriptor& fd, std::string& strPending, bool bErrors)
    {
        char buffer[65536];
        const ssize_t nRead = ::read(fd.Get(), buffer, sizeof buffer);
        // An interrupted read is tried again on the next pump.
        if (nRead < 0 && errno == EINTR)
            return;
        // On end of file or a read error, a last line with no newline is still taken, and the
        // descriptor is reset so Pump treats this pipe as done.
        if (nRead <= 0) {
            if (!strPending.empty())
                TakeLine(running, strPending, bErrors);
            strPending.clear();
            fd = CFileDescriptor();
            return;
        }
        strPending.append(buffer, static_cast<size_t>(nRead));
        size_t nStart = 0;
        // Every complete line is handed on: "a\nb\nc" takes a and b and leaves c pending.
        for (size_t nEnd; (nEnd = strPending.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
            TakeLine(running, strPending.substr(nStart, nEnd - nStart), bErrors);
        strPending.erase(0, nStart);
    }

    void TakeLine(CRunningMailbox& running, const std::string& strLine, bool bErrors)
    {
        *running.Log << strLine << '\n';
        CMailboxOutcome& outcome = m_vecOutcomes[running.Index];
        if (bErrors) {
            // Any stderr line can become the first error, but only stdout lines are parsed for
            // counts and progress.
            if (outcome.FirstError.empty())
                outcome.FirstError = strLine;
            return;
        }
        if (TakeLogLine(strLine, outcome))
            ++m_nMessagesDone;
    }

    void Finished(size_t nIndex)
    {
        // This is called both for failures before a spawn and for children that ended, so the done
        // count covers every mailbox that reached an end.
        ++m_nMailboxesDone;
        const CMailboxOutcome& outcome = m_vecOutcomes[nIndex];
        // The progress line is cleared first, so the result line starts at column 0 on the
        // terminal.
        ClearProgress();
        m_out << (outcome.State == kStateConverted ? "Converted: " : "Not converted: ")
              << m_vecMailboxes[nIndex].Source;
        if (!outcome.Database.empty())
            m_out << " -> " << outcome.Database;
        if (outcome.State != kStateConverted)
            m_out << " (" << outcome.FirstError << ")";
        m_out << '\n';
        m_out.flush();
        (void)WriteSummaries(m_strFolder, m_vecMailboxes, m_vecOutcomes);
    }

    void DrawProgress()
    {
        if (!m_bProgress)
            return;
        ClearProgress();
        const CBatchProgress progress{m_nMailboxesDone, m_vecMailboxes.size(), m_nMessagesDone, m_nMessagesTotal,
                                      m_nMessagesDoneAtStart};
        m_err << FormatBatchProgressLine(
            progress, std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count());
        m_err.flush();
        m_bProgressDrawn = true;
    }

    void ClearProgress()
    {
        if (m_bProgressDrawn) {
            // A carriage return and then erase to end of line wipe the drawn progress text.
            m_err << "\r\033[K";
            m_err.flush();
            m_bProgressDrawn = false;
        }
    }

    std::string m_strFolder;
    std::vector<CMailbox> m_vecMailboxes;
    std::vector<CMailboxOutcome> m_vecOutcomes;
    const unsigned m_nJobs;
    const std::string m_strProgram;
    std::ostream& m_out;
    std::ostream& m_err;
    const bool m_bProgress;
    bool m_bProgressDrawn = false;
    std::vector<CRunningMailbox> m_vecRunning;
    size_t m_nMailboxesDone = 0;
    int64_t m_nMessagesDone = 0;
    int64_t m_nMessagesTotal = 0;
    int64_t m_nMessagesDoneAtStart = 0;
    std::chrono::steady_clock::time_point m_started;
};

int UsageError(std::ostream& err, std::string_view strReason)
{
    return ReportUsageError(err, "batch", strReason, kBatchUsage);
}

} // namespace

std::string FormatBatchProgressLine(const CBatchProgress& progress, double dSeconds)
{
    // For example, "Mailboxes 2 of 5, " followed by the text FormatRunProgress gives for the
    // messages.
    return "Mailboxes " + std::to_string(progress.MailboxesDone) + " of " + std::to_string(progress.Mailboxes) + ", "
        + FormatRunProgress(progress.MessagesDone, progress.MessagesTotal, dSeconds, progress.MessagesDoneAtStart);
}

int RunBatchCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    // Children run this same executable, found through /proc/self/exe.
    return RunBatchCommand(args, out, err, SelfProgramPath());
}

int RunBatchCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                    const std::string& strConvertProgram)
{
    std::optional<std::string> strManifest;
    unsigned nJobs = 1;
    bool bAllFiles = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--all-files") {
            bAllFiles = true;
        } else if (args[i] == "--jobs") {
            if (i + 1 >= args.size())
                return UsageError(err, "--jobs needs a value");
            const std::string& strValue = args[++i];
            char* pEnd = nullptr;
            const unsigned long nValue = std::strtoul(strValue.c_str(), &pEnd, 10);
            // strtoul must consume the whole value. "4x", "" and "0" are refused; "8" gives eight
            // jobs.
            if (strValue.empty() || *pEnd != '\0' || nValue < 1 || nValue > 1024)
                return UsageError(err, "--jobs takes a number from 1 to 1024");
            nJobs = static_cast<unsigned>(nValue);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return UsageError(err, "unknown option " + args[i]);
        } else if (strManifest) {
            return UsageError(err, "more than one MANIFEST");
        } else {
            strManifest = args[i];
        }
    }
    if (!strManifest)
        return UsageError(err, "MANIFEST is missing");
    std::vector<CMailbox> vecMailboxes;
    std::string strError;
    if (!ReadManifest(*strManifest, bAllFiles, vecMailboxes, strError)) {
        PrintCliError(err, *strManifest, strError);
        // A manifest that cannot be read or is invalid counts as a usage error.
        return kCliExitUsage;
    }
    std::error_code error;
    // Manifest paths are relative to the manifest's own folder, so that folder is made absolute;
    // the summaries and logs go there too.
    const fs::path manifest = fs::absolute(fs::path(*strManifest), error);
    const std::string strFolder = manifest.parent_path().lexically_normal().string();
    // Progress is drawn only when err is the real std::cerr and stderr is a terminal.
    const bool bProgress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    CBatchRun run(strFolder, std::move(vecMailboxes), nJobs, strConvertProgram, out, err, bProgress);
    const int nExit = run.Run();
    // A failure to write to out or err turns any result into failure.
    return CheckOutputWritten(out, err) ? nExit : kCliExitFailure;
}
