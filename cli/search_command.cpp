/*
 * Runs the search command. It parses the arguments, builds a matcher from TEXT, checks that
 * SOURCE_DIR is a folder, fills a folder tree with the chosen file rule, and checks the --only
 * folders. SearchFolders then reports to CCliSearchListener, which prints each hit as a list line
 * named by its path under SOURCE_DIR and each failure as an error line. Counts go to err at the
 * end. The exit status is 0 only when every message and folder was read and the output was
 * written.
 */
#include "cli/search_command.h"

#include "cli/cli_command.h"
#include "cli/list_command.h"
#include "cli/source_folders.h"

#include "foldertree/folder_tree.h"
#include "foldertree/message_search.h"
#include "mail/mail_read_options.h"
#include "platform/utf_convert.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

namespace {

constexpr std::string_view kSearchUsage =
    "usage: orvane-eml2nsf-cli search SOURCE_DIR TEXT [--all-files] [--only RELATIVE_FOLDER ...]";

struct CSearchArguments {
    std::string Source;
    // Optional, so that a missing TEXT is told apart from an empty one. An empty TEXT is refused
    // later, when the matcher is empty.
    std::optional<std::string> Text;
    bool AllFiles = false;
    std::vector<std::string> Only;
};

int UsageError(std::ostream& err, std::string_view strReason)
{
    return ReportUsageError(err, "search", strReason, kSearchUsage);
}

// Gives std::nullopt when the arguments are good and the command goes on, or else the exit status
// after the error is printed. The first positional argument is SOURCE_DIR and the second is TEXT;
// a third is an error. A lone "-" counts as positional. Each --only adds one folder and takes the
// next argument as it is, even when it starts with '-'.
std::optional<int> ParseArguments(std::span<const std::string> args, CSearchArguments& parsed, std::ostream& err)
{
    bool bHaveSource = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        if (strArg == "--only") {
            if (i + 1 >= args.size())
                return UsageError(err, "--only needs a value");
            parsed.Only.push_back(args[++i]);
        } else if (strArg == "--all-files") {
            parsed.AllFiles = true;
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            return UsageError(err, "unknown option " + strArg);
        } else if (!bHaveSource) {
            parsed.Source = strArg;
            bHaveSource = true;
        } else if (!parsed.Text) {
            parsed.Text = strArg;
        } else {
            return UsageError(err, "give one SOURCE_DIR and one TEXT");
        }
    }
    // An empty string given as SOURCE_DIR counts as missing.
    if (!bHaveSource || parsed.Source.empty())
        return UsageError(err, "SOURCE_DIR is missing");
    if (!parsed.Text)
        return UsageError(err, "TEXT is missing");
    return std::nullopt;
}

// Prints each hit as its line is made, and each failure as list does.
class CCliSearchListener : public CSearchListener {
public:
    CCliSearchListener(std::string strSource, std::ostream& out, std::ostream& err)
        : m_strSource(std::move(strSource)), m_out(out), m_err(err)
    {
    }

    bool OnHit(CSearchHit&& hit) override
    {
        m_out << FormatListLine(RelativeName(hit), hit.Summary) << '\n';
        return true;
    }
    void OnMessageNotRead(const std::string& strPath, const std::string& strReason) override
    {
        PrintCliError(m_err, strPath, strReason);
    }
    void OnFolderNotRead(const std::string& strFolderPath, int nError) override
    {
        PrintCliError(m_err, strFolderPath, nError != 0 ? std::strerror(nError) : "could not be listed");
    }

private:
    // The message's path under SOURCE_DIR: the folders are the tree's, so each starts
    // with it.
    std::string RelativeName(const CSearchHit& hit) const
    {
        std::string_view folder = hit.FolderPath;
        // std::min keeps the cut within the folder path. Example: source "/m" and folder
        // "/m/Inbox/Sub" leave "/Inbox/Sub", then "Inbox/Sub" once the loop below strips the
        // slashes, and that is joined with the file name.
        folder.remove_prefix(std::min(folder.size(), m_strSource.size()));
        while (!folder.empty() && folder.front() == '/')
            folder.remove_prefix(1);
        return JoinFolderPath(folder, hit.Name);
    }

    const std::string m_strSource;
    std::ostream& m_out;
    std::ostream& m_err;
};

} // namespace

int RunSearchCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    CSearchArguments parsed;
    if (const std::optional<int> nExit = ParseArguments(args, parsed, err))
        return *nExit;
    const CMessageMatcher matcher(Utf8ToUtf16(*parsed.Text));
    if (matcher.IsEmpty())
        return UsageError(err, "TEXT is empty");

    const std::string strSource = AbsolutePath(parsed.Source);
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is accepted. Anything that is not a
    // folder is a usage error.
    if (::stat(strSource.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        PrintCliError(err, parsed.Source, "not a folder");
        return kCliExitUsage;
    }
    CFolderTree tree;
    // The same rule fills the tree and drives the search, so the folders and the files searched in
    // them are chosen alike.
    const EMessageFileRule rule = parsed.AllFiles ? EMessageFileRule::AnyMessage : EMessageFileRule::EmlName;
    tree.SetMessageFileRule(rule);
    CFolderTreeItem* pRoot = tree.FillFolderTree(strSource);
    if (!CheckOnlyFolders(tree, pRoot, parsed.Only, err))
        return kCliExitUsage;

    // The listener gets the source as TrimFolderPath gives it, which is the prefix RelativeName
    // removes from each hit's folder path.
    CCliSearchListener listener(TrimFolderPath(strSource), out, err);
    CMessageScanOptions options;
    options.Read = MakeMailReadOptionsFromEnvironment();
    const CSearchCounts counts = SearchFolders(ListSearchFolders(tree, true), matcher, rule, {}, listener, options);
    const bool bWritten = CheckOutputWritten(out, err);
    err << "Found " << counts.Hits << (counts.Hits == 1 ? " message" : " messages") << " in " << counts.Searched
        << " searched, " << counts.NotRead << " could not be read";
    if (counts.FoldersNotRead > 0)
        err << ", " << counts.FoldersNotRead << (counts.FoldersNotRead == 1 ? " folder" : " folders")
            << " could not be read";
    err << ".\n";
    // A search with no hits still exits with kCliExitOk. Only unread messages or folders, or a
    // failed write, give kCliExitFailure.
    return counts.NotRead == 0 && counts.FoldersNotRead == 0 && bWritten ? kCliExitOk : kCliExitFailure;
}
