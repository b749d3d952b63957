// The command line's convert from end to end: a folder tree in, a database out, checked
// against what the source files hold.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "lnapi_test_support.h"
#include "mail/eml_file.h"
#include "mail/mail_parts.h"
#include "mail/mail_summary.h"
#include "notes/conversion_host.h"
#include "mime/mime_message.h"
#include "writer_test_support.h"

namespace fs = std::filesystem;

namespace {

// What one in-process run of the convert command leaves behind: its exit status and the full text
// it wrote to standard output and to standard error.
struct CCliRun {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// Runs the command inside the test process with string streams standing in for the console, so
// tests can compare exact output lines without starting a separate program.
CCliRun RunConvert(const std::vector<std::string>& vecArgs)
{
    std::ostringstream out;
    std::ostringstream err;
    CCliRun run;
    run.nExit = RunConvertCommand(vecArgs, out, err);
    run.strOut = out.str();
    run.strErr = err.str();
    return run;
}

// Case-insensitive check of the last four characters. For example, "c.EML" gives ".eml" and is
// accepted, while a three-character name is rejected before substr could be asked for more than
// the string holds.
bool IsEmlName(const std::string& strName)
{
    if (strName.size() < 4)
        return false;
    std::string strTail = strName.substr(strName.size() - 4);
    for (char& c : strTail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strTail == ".eml";
}

// The bytes of every part that must become an attachment: each leaf that is not body
// text (text/plain, text/html or untyped text without an attachment disposition) and
// is an attachment or not text at all; a multipart that holds bytes but no parts.
void AddAttachmentBytes(const CMimeBody& part, std::multiset<std::string>& bytes)
{
    // A multipart never falls through to the leaf tests below. It either stands as one attachment
    // itself, when it parsed into no children but has content, or contributes only through its
    // children.
    if (part.GetMediaType() == MediaMultipart) {
        if (part.GetChildren().empty() && part.GetContentLength() > 0)
            bytes.insert(std::string(part.GetContentView()));
        for (const auto& pChild : part.GetChildren())
            AddAttachmentBytes(*pChild, bytes);
        return;
    }
    // The declared type is read with default read options, so the text/plain and text/html tests
    // below see the header as written.
    const std::u16string strType = GetDeclaredContentType(part, CMailReadOptions());
    const bool bBodyText = IsBodyTextPart(part)
        && (part.FindField("Content-Type") == nullptr || IsDeclaredType(strType, "text/plain")
            || IsDeclaredType(strType, "text/html"));
    // A leaf's bytes are expected as an attachment when it is not body text and is either marked
    // as an attachment or not text at all. For example, an application/octet-stream part qualifies
    // even without a disposition.
    if (!bBodyText && (part.IsAttachment() || !part.IsText()))
        bytes.insert(std::string(part.GetContentView()));
}

// Expectations for one Notes folder. The multiset keeps duplicates, so two parts with identical
// bytes must both be found stored.
struct CExpectedFolder {
    int64_t nDocuments = 0;
    std::multiset<std::string> attachments;
};

// Notes folder name of each source folder that holds messages, with what it must hold
// after one run.
std::map<std::string, CExpectedFolder> ExpectFromSource(const std::string& strSource)
{
    // Keyed by Notes folder name. Each key starts with the source folder's own name, followed by
    // each subdirectory joined with backslashes.
    std::map<std::string, CExpectedFolder> expected;
    // The root is made absolute and normalised once. The iterator then yields entries under this
    // same path, which lexically_relative below relies on.
    const fs::path root = fs::absolute(strSource).lexically_normal();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Only regular files whose names end in .eml set expectations. Other files, such as the
        // fixture's notes.txt, add nothing here.
        if (!entry.is_regular_file() || !IsEmlName(entry.path().filename().string()))
            continue;
        std::string strFolder = root.filename().string();
        // For a file directly under the root, the relative parent is ".", which is skipped, so the
        // key is just the root name. A file in Inbox/2015 gives "tree-conversion\Inbox\2015".
        for (const fs::path& component : entry.path().parent_path().lexically_relative(root)) {
            if (component != ".")
                strFolder += "\\" + component.string();
        }
        // operator[] creates an entry only for folders that hold at least one .eml file. Folders
        // with none get no expectation and are checked only by the loop at the end of the next
        // function.
        CExpectedFolder& folder = expected[strFolder];
        ++folder.nDocuments;
        CEmlBuffer buffer;
        // EXPECT rather than ASSERT, so one failed read is reported while the remaining files are
        // still counted.
        EXPECT_EQ(ReadEmlFile(entry.path().string(), buffer), EReadFileStatus::Ok) << entry.path();
        CMimeMessage message;
        (void)message.Load(buffer.Data.get(), buffer.Length);
        // The loaded message is walked as the root part, so top-level single-part messages are
        // judged by the same rules as nested parts.
        AddAttachmentBytes(message, folder.attachments);
    }
    return expected;
}

// The database holds nRuns times what the source gives, folder by folder.
void CheckDatabaseMatchesSource(const std::string& strDatabase, const std::string& strSource, int nRuns)
{
    const std::map<std::string, CExpectedFolder> expected = ExpectFromSource(strSource);
    CDatabaseContent content;
    // ASSERT returns from this helper at once if the database cannot be read, since every later
    // check depends on its content.
    ASSERT_TRUE(ReadDatabaseContent(strDatabase, content, true));
    int64_t nExpectedDocuments = 0;
    for (const auto& [strFolder, folder] : expected) {
        // Every failure inside this loop is tagged with the folder name it concerns.
        SCOPED_TRACE(strFolder);
        // The per-folder expectations are summed here, so the total check after the loop also
        // catches documents stored outside any expected folder.
        nExpectedDocuments += folder.nDocuments * nRuns;
        const auto it = content.mapFolders.find(strFolder);
        // A missing folder ends the helper, because `it` would otherwise be dereferenced at end().
        ASSERT_NE(it, content.mapFolders.end()) << "no Notes folder";
        EXPECT_EQ(static_cast<int64_t>(it->second.size()), folder.nDocuments * nRuns);
        std::multiset<std::string> stored;
        for (const CStoredDocument& document : it->second) {
            EXPECT_EQ(ItemText(document, "Form"), "Memo");
            for (const LNAttachment& attachment : document.Attachments)
                stored.insert(attachment.GetContent());
        }
        // Each run stores the source's attachments again. For example, a source set {x, y} with
        // nRuns 2 must match {x, x, y, y}.
        std::multiset<std::string> wanted;
        for (int i = 0; i < nRuns; ++i)
            wanted.insert(folder.attachments.begin(), folder.attachments.end());
        // Sizes are compared first, so a count mismatch prints both numbers before the content
        // comparison reports only a difference.
        EXPECT_EQ(stored.size(), wanted.size());
        EXPECT_TRUE(stored == wanted) << "attachment bytes differ";
    }
    EXPECT_EQ(static_cast<int64_t>(content.vecAllUnids.size()), nExpectedDocuments);
    // every Notes folder stands for a real source folder, nested as it is
    const fs::path root = fs::absolute(strSource).lexically_normal();
    // Every folder in the database must map back to a directory. The root name plus one separator
    // is stripped, and backslashes are turned into slashes.
    for (const std::string& strName : content.vecFolderNames) {
        // For "tree-conversion\Inbox\2015", the root name is 15 characters long, so substr(16)
        // gives "Inbox\2015". For the top folder itself, std::min clamps the start to 15, which
        // gives "" and so the root directory.
        std::string strRelative = strName.substr(std::min(strName.size(), root.filename().string().size() + 1));
        std::replace(strRelative.begin(), strRelative.end(), '\\', '/');
        EXPECT_TRUE(fs::is_directory(root / strRelative)) << strName;
    }
}

// Splits on newlines. A trailing newline adds no empty last element, which keeps the line counts
// below exact.
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> vecLines;
    std::istringstream stream(strText);
    for (std::string strLine; std::getline(stream, strLine);)
        vecLines.push_back(strLine);
    return vecLines;
}

TEST(ConvertCommand, FixtureTreeGivesOneDocumentPerMessageAndOneAttachmentPerPart)
{
    CScratchDir out;
    // Only the first, third and last two of the 16 output lines are pinned. The per-folder and
    // per-message lines between them may change without failing this test.
    const CCliRun run = RunConvert({ConversionTreePath(), "--new", out.Path()});
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    // A successful run writes nothing to standard error.
    EXPECT_EQ(run.strErr, "");
    const std::vector<std::string> vecLines = Lines(run.strOut);
    ASSERT_EQ(vecLines.size(), 16u) << run.strOut;
    EXPECT_EQ(vecLines[0], "Creating NSF Database.");
    // the tree's notes.txt is named, not converted
    EXPECT_EQ(vecLines[2], "Skipped 1 file not named .eml in: " + ConversionTreePath());
    EXPECT_EQ(vecLines[14], "Converted 7 messages, 0 failed, 0 could not be read, 1 file skipped by name.");
    const std::string strDatabase = FindNewDatabase(out.Path());
    ASSERT_FALSE(strDatabase.empty());
    EXPECT_EQ(vecLines[15], "Saving process completed, destination folder path is: "
                                + strDatabase.substr(0, strDatabase.size() - 10));
    CheckDatabaseMatchesSource(strDatabase, ConversionTreePath(), 1);
}

TEST(ConvertCommand, SecondRunIntoTheSameDatabaseDoublesTheDocuments)
{
    CScratchDir out;
    ASSERT_EQ(RunConvert({ConversionTreePath(), "--new", out.Path()}).nExit, 0);
    const std::string strDatabase = FindNewDatabase(out.Path());
    // The second run targets the database the first run created. The source check with nRuns 2
    // requires every message and every attachment to be present twice.
    const CCliRun run = RunConvert({ConversionTreePath(), "--existing", strDatabase});
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    EXPECT_EQ(Lines(run.strOut).front(), "Opening existing NSF Database.");
    CheckDatabaseMatchesSource(strDatabase, ConversionTreePath(), 2);
}

TEST(ConvertCommand, CorpusGivesOneDocumentPerMessageAndOneAttachmentPerPart)
{
    // The corpus is optional. Without that directory the test is skipped, not failed.
    if (!fs::is_directory(ORVANE_CORPUS_DIR))
        GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS_DIR;
    CScratchDir out;
    const CCliRun run = RunConvert({ORVANE_CORPUS_DIR, "--new", out.Path()});
    // On failure, shows standard error and at most the last 2000 characters of standard output.
    // For example, 5000 characters of output print from offset 3000.
    EXPECT_EQ(run.nExit, 0) << run.strErr << run.strOut.substr(run.strOut.size() > 2000 ? run.strOut.size() - 2000 : 0);
    CheckDatabaseMatchesSource(FindNewDatabase(out.Path()), ORVANE_CORPUS_DIR, 1);
}

TEST(ConvertCommand, HtmlOptionStoresTheRawHtmlBody)
{
    CScratchDir out;
    // --only Inbox/2015 limits the run to the top folder, Inbox and Inbox/2015, as the ConvertOnly
    // rows show, so exactly one document is expected in 2015.
    ASSERT_EQ(RunConvert({ConversionTreePath(), "--new", out.Path(), "--html", "--only", "Inbox/2015"}).nExit, 0);
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(FindNewDatabase(out.Path()), content));
    // operator[] yields an empty vector for a missing folder, so the size check below fails
    // cleanly instead of touching a missing entry.
    const std::vector<CStoredDocument>& documents = content.mapFolders["tree-conversion\\Inbox\\2015"];
    ASSERT_EQ(documents.size(), 1u);
    const LNItem* pBody = FindItem(documents[0], "Body");
    ASSERT_NE(pBody, nullptr);
    // With --html the body is kept as a raw item whose bytes are the message's HTML source, not
    // converted text.
    EXPECT_EQ(pBody->GetKind(), LNITEMKIND_RAW);
    EXPECT_EQ(pBody->GetRawType(), 21);
    EXPECT_EQ(pBody->GetRawBytes().substr(0, 12), "<html><head>");
}

// One row of --only expectations. The name becomes the test's suffix.
struct OnlyCase {
    const char* name;
    std::vector<std::string> only;
    std::vector<std::string> folders;  // the "Processing folder: " lines, in order
};

class ConvertOnly : public ::testing::TestWithParam<OnlyCase> {};

TEST_P(ConvertOnly, ConvertsTheTopFolderAndTheNamedOnes)
{
    CScratchDir out;
    std::vector<std::string> vecArgs = {ConversionTreePath(), "--new", out.Path()};
    // Each --only value is passed as its own option pair, in row order.
    for (const std::string& strOnly : GetParam().only) {
        vecArgs.push_back("--only");
        vecArgs.push_back(strOnly);
    }
    const CCliRun run = RunConvert(vecArgs);
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    std::vector<std::string> vecFolders;
    for (const std::string& strLine : Lines(run.strOut)) {
        // rfind at position 0 is a starts-with test. 19 is the length of "Processing folder: ",
        // which leaves just the folder name.
        if (strLine.rfind("Processing folder: ", 0) == 0)
            vecFolders.push_back(strLine.substr(19));
    }
    // Vectors compare in order, so the rows also fix the order in which folders are processed and
    // that the top folder appears once.
    EXPECT_EQ(vecFolders, GetParam().folders);
}

// A folder counts as checked when every folder below it is, as its check box shows.
INSTANTIATE_TEST_SUITE_P(Rows, ConvertOnly, ::testing::Values(
    OnlyCase{"leaf_whose_parent_then_counts_as_checked", {"Inbox/2015"},
             {"tree-conversion", "tree-conversion\\Inbox", "tree-conversion\\Inbox\\2015"}},
    OnlyCase{"folder_with_its_subfolders", {"Empty"},
             {"tree-conversion", "tree-conversion\\Empty", "tree-conversion\\Empty\\Deep"}},
    OnlyCase{"all_folders_below_the_top_one_top_folder_once", {"Empty/Deep/", "Inbox"},
             {"tree-conversion", "tree-conversion\\Inbox", "tree-conversion\\Inbox\\2015",
              "tree-conversion\\Empty", "tree-conversion\\Empty\\Deep"}},
    OnlyCase{"top_folder_is_everything", {"."},
             {"tree-conversion", "tree-conversion\\Inbox", "tree-conversion\\Inbox\\2015",
              "tree-conversion\\Empty", "tree-conversion\\Empty\\Deep"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of bad command lines and the exit status and message each must produce.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;  // "@SRC" is the fixture tree, "@OUT" a fresh folder
    int nExit;
    std::string err;  // a text the standard error must hold
};

class ConvertExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ConvertExit, TellsWhatWentWrong)
{
    CScratchDir out;
    // A file that exists but holds plain text, for the row that opens a non-database with
    // --existing.
    WriteFileBytes(out.Join("text.nsf"), "not a database");
    std::vector<std::string> vecArgs;
    for (const std::string& strArg : GetParam().args) {
        // Only the placeholder prefix is replaced and the rest is kept. For example, "@OUT/x.nsf"
        // becomes the scratch path plus "/x.nsf".
        if (strArg.rfind("@SRC", 0) == 0)
            vecArgs.push_back(ConversionTreePath() + strArg.substr(4));
        else if (strArg.rfind("@OUT", 0) == 0)
            vecArgs.push_back(out.Path() + strArg.substr(4));
        else
            vecArgs.push_back(strArg);
    }
    const CCliRun run = RunConvert(vecArgs);
    EXPECT_EQ(run.nExit, GetParam().nExit) << run.strErr;
    // The message only has to appear somewhere in standard error, not make up all of it.
    EXPECT_NE(run.strErr.find(GetParam().err), std::string::npos) << run.strErr;
}

INSTANTIATE_TEST_SUITE_P(Rows, ConvertExit, ::testing::Values(
    ExitCase{"no_arguments", {}, 2, "SOURCE_DIR is missing"},
    ExitCase{"no_destination", {"@SRC"}, 2, "--new DEST_DIR or --existing FILE"},
    ExitCase{"both_destinations", {"@SRC", "--new", "@OUT", "--existing", "@OUT/x.nsf"}, 2, "one of --new"},
    ExitCase{"unknown_option", {"@SRC", "--new", "@OUT", "--fast"}, 2, "unknown option --fast"},
    ExitCase{"option_without_value", {"@SRC", "--new"}, 2, "--new needs a value"},
    ExitCase{"source_is_a_file", {"@SRC/notes.txt", "--new", "@OUT"}, 2, "not a folder"},
    ExitCase{"only_unknown_folder", {"@SRC", "--new", "@OUT", "--only", "Nowhere"}, 2, "Nowhere"},
    ExitCase{"only_outside_the_source", {"@SRC", "--new", "@OUT", "--only", "../tree-conversion/Inbox"}, 2, "../"},
    ExitCase{"existing_is_no_database", {"@SRC", "--existing", "@OUT/text.nsf"}, 2, "Database not opened: "},
    ExitCase{"destination_missing", {"@SRC", "--new", "@OUT/missing"}, 2, "Database not created: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertCommand, UnreadableMessageMakesTheExitStatusOne)
{
    CScratchDir dir;
    const std::string strSource = dir.Join("src");
    fs::create_directories(strSource);
    WriteFileBytes(strSource + "/good.eml", "Subject: good\r\n\r\nfine\r\n");
    // O_EXCL requires a fresh file. ftruncate then makes it one byte past kMaxEmlFileSize without
    // writing that many bytes.
    const int nFd = ::open((strSource + "/huge.eml").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    ASSERT_GE(nFd, 0);
    ASSERT_EQ(::ftruncate(nFd, kMaxEmlFileSize + 1), 0);
    ::close(nFd);
    fs::create_directories(dir.Join("out"));
    const CCliRun run = RunConvert({strSource, "--new", dir.Join("out")});
    // One unreadable file gives status 1, not the status 2 used for command-line errors, and
    // good.eml is still converted.
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.strOut.find("Could not read file: " + strSource + "/huge.eml (too large to read)\n"), std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("Converted 1 messages, 0 failed, 1 could not be read.\n"), std::string::npos);
}

} // namespace

namespace {

// Files left out by their names are named per folder, with folders that hold no message
// at all (and so have no item) told under the nearest folder that has one, and counted.
TEST(ConvertSkippedFiles, NamesEveryFolderWithFilesLeftOutAndCountsThem)
{
    // Expected outcome: a.eml and the upper-case Inbox/c.EML are converted, while b.msg, d.txt and
    // the two files named 1234 and 5678 are skipped, giving 2 converted and 4 skipped.
    CScratchDir dir;
    const std::string strSource = dir.Join("src");
    fs::create_directories(strSource + "/only-msg/deeper");
    fs::create_directories(strSource + "/Inbox");
    fs::create_directories(dir.Join("out"));
    WriteFileBytes(strSource + "/a.eml", "Subject: a\r\n\r\nx\r\n");
    WriteFileBytes(strSource + "/b.msg", "Subject: b\r\n\r\nx\r\n");
    WriteFileBytes(strSource + "/Inbox/c.EML", "Subject: c\r\n\r\nx\r\n");
    WriteFileBytes(strSource + "/only-msg/d.txt", "Subject: d\r\n\r\nx\r\n");
    WriteFileBytes(strSource + "/only-msg/deeper/1234", "Subject: e\r\n\r\nx\r\n");
    WriteFileBytes(strSource + "/only-msg/deeper/5678", "Subject: f\r\n\r\nx\r\n");
    const CCliRun run = RunConvert({strSource, "--new", dir.Join("out")});
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    // Inbox has no skip line because its only file counts as .eml. Counts use "file" for one and
    // "files" for more.
    const std::string strExpected = "Processing folder: src\n"
                                    "Skipped 1 file not named .eml in: " + strSource + "\n"
                                    "Skipped 1 file not named .eml in: " + strSource + "/only-msg\n"
                                    "Skipped 2 files not named .eml in: " + strSource + "/only-msg/deeper\n";
    EXPECT_NE(run.strOut.find(strExpected), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("Converted 2 messages, 0 failed, 0 could not be read, 4 files skipped by name.\n"),
              std::string::npos) << run.strOut;
}

} // namespace

namespace {

// One progress case: messages done and total, seconds elapsed, and the exact line expected.
struct CProgressCase {
    const char* name;
    int64_t nDone;
    int64_t nTotal;
    double dSeconds;
    std::string line;
};

class ConvertProgressLine : public ::testing::TestWithParam<CProgressCase> {};

TEST_P(ConvertProgressLine, TellsMessagesDoneOfTotalAndTheTimeLeft)
{
    CConversionProgress progress;
    progress.FolderName = u"mail\\Inbox";
    progress.MessagesDone = GetParam().nDone;
    progress.MessagesTotal = GetParam().nTotal;
    // Only the converted count is set. The failed and unreadable counts print as their defaults of
    // 0.
    progress.Counts.nConverted = 3;
    // The estimate follows the pace so far. In the pace row, 10 messages in 30 s is 3 s each, and
    // 40 left gives 120 s, or "2:00". In the hours row, 999 left at 10 s each is 9990 s, or
    // "2:46:30". No estimate is printed with zero done or zero seconds, and a done count above the
    // total raises the total to match.
    EXPECT_EQ(FormatProgressLine(progress, GetParam().dSeconds), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConvertProgressLine,
    ::testing::Values(
        CProgressCase{"nothing_done_no_estimate", 0, 50, 2.0,
                      "mail\\Inbox: 0 of 50 messages; 3 converted, 0 failed, 0 could not be read"},
        CProgressCase{"pace_so_far", 10, 50, 30.0,
                      "mail\\Inbox: 10 of 50 messages, about 2:00 left; 3 converted, 0 failed, 0 could not be read"},
        CProgressCase{"no_time_passed_no_estimate", 5, 50, 0.0,
                      "mail\\Inbox: 5 of 50 messages; 3 converted, 0 failed, 0 could not be read"},
        CProgressCase{"hours", 1, 1000, 10.0,
                      "mail\\Inbox: 1 of 1000 messages, about 2:46:30 left; 3 converted, 0 failed, 0 could not be read"},
        CProgressCase{"files_added_since_the_count", 60, 50, 10.0,
                      "mail\\Inbox: 60 of 60 messages, about 0:00 left; 3 converted, 0 failed, 0 could not be read"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// --all-files takes every file that reads as a message: a Maildir's cur/ and new/ files
// without extensions, a .msg file; what does not read as a message is named and counted.
TEST(ConvertAllFiles, TakesMaildirAndOtherMessageFilesAndNamesTheRest)
{
    // A Maildir with cur, new and an empty tmp, beside a .msg file and a plain text file.
    CScratchDir dir;
    const std::string strSource = dir.Join("mail");
    fs::create_directories(strSource + "/INBOX/cur");
    fs::create_directories(strSource + "/INBOX/new");
    fs::create_directories(strSource + "/INBOX/tmp");
    fs::create_directories(dir.Join("out"));
    WriteFileBytes(strSource + "/INBOX/cur/1700000000.M1P1.host:2,S", "From: a@x\nSubject: seen\n\nx\n");
    WriteFileBytes(strSource + "/INBOX/new/1700000001.M2P1.host", "From: b@x\nSubject: unseen\n\nx\n");
    WriteFileBytes(strSource + "/old.msg", "Date: Mon, 1 Jan 2024 10:00:00 +0000\nSubject: msg file\n\nx\n");
    WriteFileBytes(strSource + "/readme.txt", "Not a message at all.\n");
    const CCliRun run = RunConvert({strSource, "--new", dir.Join("out"), "--all-files"});
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    // Each saved message prints its subject and its sender in brackets. old.msg has no From
    // header, so its brackets are empty, and readme.txt is counted as not reading as a message.
    for (const std::string& strLine : std::vector<std::string>{"msg file[]  is saving....", "seen[a@x]  is saving....",
                                      "unseen[b@x]  is saving....",
                                      "Skipped 1 file that do not read as messages in: " + strSource,
                                      "Converted 3 messages, 0 failed, 0 could not be read, 1 file skipped as no "
                                      "messages."})
        EXPECT_NE(run.strOut.find(strLine + "\n"), std::string::npos) << strLine << "\n" << run.strOut;
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(FindNewDatabase(dir.Join("out")), content));
    // cur and new each become their own Notes folder under INBOX.
    EXPECT_EQ(content.mapFolders["mail\\INBOX\\cur"].size(), 1u);
    EXPECT_EQ(content.mapFolders["mail\\INBOX\\new"].size(), 1u);

    // without the choice only .eml names count: nothing here is converted, all is named
    const CCliRun byName = RunConvert({strSource, "--new", dir.Join("out")});
    EXPECT_NE(byName.strOut.find("Converted 0 messages, 0 failed, 0 could not be read, 4 files skipped by name.\n"),
              std::string::npos) << byName.strOut;
}

} // namespace

namespace {

// A mail client's export: one mailbox file whose messages become the documents of one
// Notes folder named after the file, with quoted "From " lines given back as written.
TEST(ConvertMailbox, MessagesOfAMailboxFileFillItsFolder)
{
    CScratchDir dir;
    const std::string strSource = dir.Join("export");
    fs::create_directories(strSource);
    fs::create_directories(dir.Join("out"));
    // Three messages split at their "From " lines. One level of ">" quoting must be removed, so
    // ">From the start" is stored as "From the start" and ">>From quoted once" as ">From quoted
    // once", with LF line ends stored as CRLF.
    WriteFileBytes(strSource + "/Inbox.mbox",
                   "From a@x Thu Dec 17 10:00:00 2026\nFrom: a@x\nSubject: one\n\n>From the start\n\n"
                   "From b@x Thu Dec 17 10:01:00 2026\nFrom: b@x\nSubject: two\n\n>>From quoted once\n\n"
                   "From c@x Thu Dec 17 10:02:00 2026\nFrom: c@x\nSubject: three\n\nlast\n");
    const CCliRun run = RunConvert({strSource, "--new", dir.Join("out")});
    EXPECT_EQ(run.nExit, 0) << run.strErr << run.strOut;
    EXPECT_NE(run.strOut.find("Converted 3 messages, 0 failed, 0 could not be read.\n"), std::string::npos)
        << run.strOut;
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(FindNewDatabase(dir.Join("out")), content));
    // The Notes folder is named after the mailbox file, extension included, under the source
    // folder's name.
    const std::vector<CStoredDocument>& vecDocuments = content.mapFolders["export\\Inbox.mbox"];
    ASSERT_EQ(vecDocuments.size(), 3u);
    // Bodies are keyed by subject, so the order in which documents were read back does not matter.
    std::map<std::string, std::string> mapBodies;
    for (const CStoredDocument& document : vecDocuments)
        mapBodies[ItemText(document, "Subject")] = ItemText(document, "Body");
    EXPECT_EQ(mapBodies, (std::map<std::string, std::string>{
                             {"one", "From the start\r\n"}, {"two", ">From quoted once\r\n"}, {"three", "last\r\n"}}));
}

} // namespace
