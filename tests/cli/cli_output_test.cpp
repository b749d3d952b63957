/*
 * Tests the command-line tool's pieces, from JSON escaping and the content hash up to whole
 * commands and the built program. The escaping tests feed byte strings to the JSON writers and the
 * list-field escaper and compare the exact text; most also check that the result parses. The
 * command tests write messages into a CTempFolder, run the inspect, list and search commands with
 * string streams for standard output and standard error, and check exit codes and lines. The last
 * test spawns the built program to see its real exit statuses and how it handles output that
 * cannot be written.
 */
#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/content_hash.h"
#include "cli/inspect_command.h"
#include "cli/list_command.h"
#include "cli/search_command.h"
#include "temp_folder.h"

#include "mail/eml_file.h"
#include "mail/mail_summary.h"
#include "mime/mime_message.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// posix_spawn takes the environment to hand the child, so the process environment is declared
// here.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file with the given bytes in the folder; returns its path.
std::string WriteFile(const CTempFolder& dir, const std::string& name, const std::string& bytes)
{
    // The ofstream temporary is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(dir.PathOf(name), std::ios::binary) << bytes;
    return dir.PathOf(name);
}

// Splits on '\n' only: a trailing newline adds no empty element, and a '\r' stays at the end of
// its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// --- JSON text -----------------------------------------------------------------

struct JsonCase {
    const char* name;
    std::string bytes;
    std::string json;
};

// gtest finds PrintTo by argument-dependent lookup and prints the case name instead of the raw
// bytes.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonByteString : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonByteString, WritesEachByteAsCodePoint)
{
    std::string out;
    // Treats each byte as one code point: bytes below 0x20 are escaped, 0x7F passes raw, and each
    // byte from 0x80 up becomes two UTF-8 bytes, so UTF-8 input grows.
    AppendJsonByteString(out, GetParam().bytes);
    EXPECT_EQ(out, GetParam().json);
    EXPECT_TRUE(nlohmann::json::accept(out));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JsonByteString,
    ::testing::Values(JsonCase{"plain", "abc", "\"abc\""},
                      JsonCase{"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      JsonCase{"line_ends_and_tab", "a\r\n\tb", "\"a\\r\\n\\tb\""},
                      JsonCase{"nul_and_escape", std::string("\0\x1B", 2), "\"\\u0000\\u001b\""},
                      JsonCase{"latin1_byte", "J\xF6rg", "\"J\xC3\xB6rg\""},
                      JsonCase{"utf8_bytes_stay_bytes", "\xC3\xA4", "\"\xC3\x83\xC2\xA4\""},
                      JsonCase{"delete_and_ff", "\x7F\xFF", "\"\x7F\xC3\xBF\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that claims to be UTF-8 but comes from outside (database item bytes, attachment
// names): whatever it holds, the result parses as JSON and reads back as the
// well-formed text with one U+FFFD per ill-formed byte.
class JsonUtf8String : public ::testing::TestWithParam<JsonCase> {};

// Unlike the byte writer, this overload keeps well-formed UTF-8 and replaces ill-formed bytes, so
// the check parses the output back and compares the decoded text.
TEST_P(JsonUtf8String, ReplacesIllFormedBytes)
{
    std::string out;
    AppendJsonString(out, std::string_view(GetParam().bytes));
    ASSERT_TRUE(nlohmann::json::accept(out)) << out;
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), GetParam().json);
}

// Replacements are counted per byte: two for the overlong form, three for the encoded surrogate,
// four above the Unicode range, and one for each byte of a sequence cut off at the end.
INSTANTIATE_TEST_SUITE_P(
    Rows, JsonUtf8String,
    ::testing::Values(
        JsonCase{"well_formed_kept", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        JsonCase{"controls_escaped", "a\r\n\x01\"", "a\r\n\x01\""},
        JsonCase{"latin1_byte", "J\xF6rg", "J\xEF\xBF\xBDrg"},
        JsonCase{"stray_continuation", "\x80x", "\xEF\xBF\xBDx"},
        JsonCase{"overlong_slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        JsonCase{"encoded_surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        JsonCase{"above_u10ffff", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        JsonCase{"truncated_at_end", "ok\xE2\x82", "ok\xEF\xBF\xBD\xEF\xBF\xBD"},
        JsonCase{"ff_then_quote", "\xFF\"", "\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonWideString, EncodesUtf8AndEscapesControls)
{
    std::string out;
    // The length 7 keeps the trailing NUL; the character outside the BMP takes two of the seven
    // UTF-16 units.
    AppendJsonString(out, std::u16string(u"\u041F\r\n\"\U0001F600\0", 7));
    EXPECT_EQ(out, "\"\xD0\x9F\\r\\n\\\"\xF0\x9F\x98\x80\\u0000\"");
}

TEST(JsonWideString, UnpairedSurrogateStaysValid)
{
    std::string out;
    // A lone high surrogate becomes one U+FFFD, so the output stays valid UTF-8.
    AppendJsonString(out, std::u16string{u'a', char16_t(0xD800), u'b'});
    // The literal is split so that 'b' is not read as a further hex digit of the escape before it.
    EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_TRUE(nlohmann::json::accept(out));
}

// --- content hash ----------------------------------------------------------------

struct HashCase {
    const char* name;
    std::string bytes;
    const char* hex;
};

void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

class Fnv1a64 : public ::testing::TestWithParam<HashCase> {};

TEST_P(Fnv1a64, MatchesPublishedVectors)
{
    // FormatHex64 writes 16 lower-case hex digits with leading zeros, as "08ba5f07b55ec3da" in the
    // inspect test shows.
    EXPECT_EQ(FormatHex64(HashFnv1a64(GetParam().bytes)), GetParam().hex);
}

// The empty row gives the hash's start value unchanged, since no byte is mixed in.
INSTANTIATE_TEST_SUITE_P(Rows, Fnv1a64,
                         ::testing::Values(HashCase{"empty", "", "cbf29ce484222325"},
                                           HashCase{"a", "a", "af63dc4c8601ec8c"},
                                           HashCase{"foobar", "foobar", "85944171f73967e8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- inspect ---------------------------------------------------------------------

TEST(InspectJson, ExactKeysOrderAndValues)
{
    // The Subject is an encoded word, so the expected JSON holds the decoded subject as UTF-8 and
    // lists its charset among the fields.
    const std::string data =
        "Subject: =?iso-8859-1?Q?J=F6rg?=\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
        "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n";
    CMimeMessage message;
    (void)message.Load(data.data(), int64_t(data.size()));
    // Keys come in a fixed order with ", " and ": " separators on one line. content_length is the
    // decoded size: 2 for "hi", and 4 for the eight base64 characters with two padding signs. The
    // multipart root has length 0 and therefore the empty-input hash.
    EXPECT_EQ(BuildInspectJson(message, CMailReadOptions()),
              "{\"summary\": {\"to\": \"\", \"from\": \"\", \"subject\": \"J\xC3\xB6rg\", "
              "\"date\": \"\", \"has_attachment\": true}, "
              "\"preview\": {\"plain\": \"hi\", \"html\": \"\", \"attachments\": \"a.pdf\"}, "
              "\"fields\": [{\"name\": \"Subject\", \"value\": \"J\xC3\xB6rg\", \"charset\": "
              "\"iso-8859-1\"}, {\"name\": \"Content-Type\", \"value\": \"multipart/mixed; "
              "boundary=b\", \"charset\": \"\"}], "
              "\"parts\": [{\"depth\": 0, \"type\": \"multipart/mixed; boundary=b\", \"media\": 5, "
              "\"text\": false, \"attachment\": false, \"name\": \"\", \"content_length\": 0, "
              "\"content_fnv1a64\": \"cbf29ce484222325\", \"children\": 2}, "
              "{\"depth\": 1, \"type\": \"text/plain\", \"media\": 0, \"text\": true, "
              "\"attachment\": false, \"name\": \"\", \"content_length\": 2, "
              "\"content_fnv1a64\": \"08ba5f07b55ec3da\", \"children\": 0}, "
              "{\"depth\": 1, \"type\": \"application/pdf; name=\\\"a.pdf\\\"\", \"media\": 4, "
              "\"text\": false, \"attachment\": true, \"name\": \"a.pdf\", \"content_length\": 4, "
              "\"content_fnv1a64\": \"e214df4cafdbbaae\", \"children\": 0}]}");
}

TEST(InspectJson, PartsInPreOrderWithDepth)
{
    const std::string data =
        "Content-Type: multipart/mixed; boundary=o\r\n\r\n"
        "--o\r\nContent-Type: multipart/alternative; boundary=i\r\n\r\n"
        "--i\r\nContent-Type: text/plain\r\n\r\np\r\n--i\r\nContent-Type: text/html\r\n\r\nh\r\n--i--\r\n"
        "--o\r\nContent-Type: image/png; name=x.png\r\n\r\nx\r\n--o--\r\n";
    CMimeMessage message;
    (void)message.Load(data.data(), int64_t(data.size()));
    const std::string json = BuildInspectJson(message, CMailReadOptions());
    std::vector<std::string> order;
    // Each part object starts with the depth key, whose value follows 10 characters later. The
    // type value starts 9 characters after its key and is cut at ';' or the closing quote.
    for (size_t nPos = 0; (nPos = json.find("{\"depth\": ", nPos)) != std::string::npos; ++nPos) {
        const size_t nType = json.find("\"type\": \"", nPos) + 9;
        order.push_back(json.substr(nPos + 10, 1) + ":" +
                        json.substr(nType, json.find_first_of(";\"", nType) - nType));
    }
    // Pre-order: the alternative part's two children come before its sibling image at depth 1.
    EXPECT_EQ(order, (std::vector<std::string>{"0:multipart/mixed", "1:multipart/alternative",
                                               "2:text/plain", "2:text/html", "1:image/png"}));
}

struct HostileCase {
    const char* name;
    std::string message;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class InspectJsonValidity : public ::testing::TestWithParam<HostileCase> {};

// Whatever the message holds, inspect must give parseable JSON with no newline, since it prints
// one line per file.
TEST_P(InspectJsonValidity, StaysValidJson)
{
    CMimeMessage message;
    (void)message.Load(GetParam().message.data(), int64_t(GetParam().message.size()));
    const std::string json = BuildInspectJson(message, CMailReadOptions());
    EXPECT_TRUE(nlohmann::json::accept(json)) << json;
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

// Rows that hold NUL bytes give an explicit length, so std::string keeps the bytes after the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rows, InspectJsonValidity,
    ::testing::Values(
        HostileCase{"control_bytes_in_header", "Subject: a\x01\x1F\x7F" "b\r\n\r\n"},
        HostileCase{"nul_in_encoded_word", "Subject: =?utf-8?Q?a=00b?=\r\n\r\n"},
        HostileCase{"invalid_utf8_header", "From: \xC3\x28 \xFF\xFE\r\n\r\n"},
        HostileCase{"utf16_header_with_lone_surrogate", "Subject: =?utf-16le?B?ANg=?=\r\n\r\n"},
        HostileCase{"quotes_and_backslashes", "Subject: \"\\\"\\\r\n\r\n\"\\"},
        HostileCase{"folded_header", "To: a,\r\n\tb\r\n\r\n"},
        HostileCase{"binary_body", std::string("Content-Type: text/plain\r\n\r\n\0\x80\xFF\r\n", 32)},
        HostileCase{"garbage", std::string("\xFF\xFE\x00\x01:::;;==?=?", 14)}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad file does not stop the run: each one is reported on standard error in argument order, the
// good file is still printed, and the exit status is failure.
TEST(InspectCommand, ReportsEachFailedFileAndGoesOn)
{
    CTempFolder dir;
    const std::string good = WriteFile(dir, "good.eml", "Subject: hello\n\nbody\n");
    const std::string missing = dir.PathOf("missing.eml");
    fs::create_directory(dir.PathOf("folder.eml"));
    const std::string fifo = dir.PathOf("pipe.eml");
    // Opening a FIFO for reading blocks until a writer appears, so this row also shows the command
    // refuses it without waiting on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> args{missing, good, dir.PathOf("folder.eml"), fifo};
    EXPECT_EQ(RunInspectCommand(args, out, err), kCliExitFailure);

    const auto outLines = Lines(out.str());
    ASSERT_EQ(outLines.size(), 1u);
    EXPECT_TRUE(nlohmann::json::accept(outLines[0]));
    EXPECT_NE(outLines[0].find("\"subject\": \"hello\""), std::string::npos);
    EXPECT_EQ(Lines(err.str()),
              (std::vector<std::string>{
                  "orvane-eml2nsf-cli: " + missing + ": no such file",
                  "orvane-eml2nsf-cli: " + dir.PathOf("folder.eml") + ": is a directory",
                  "orvane-eml2nsf-cli: " + fifo + ": not a regular file"}));
}

TEST(InspectCommand, AllGoodExitsZeroAndNoFileIsUsage)
{
    CTempFolder dir;
    const std::string a = WriteFile(dir, "a.eml", "Subject: a\r\n\r\n");
    const std::string b = WriteFile(dir, "b.eml", "Subject: b\r\n\r\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunInspectCommand(std::vector<std::string>{a, b}, out, err), kCliExitOk);
    EXPECT_EQ(Lines(out.str()).size(), 2u);
    EXPECT_TRUE(err.str().empty());
    // No file at all is a usage error, not a failure.
    EXPECT_EQ(RunInspectCommand({}, out, err), kCliExitUsage);
}

// --- list ------------------------------------------------------------------------

TEST(ListLine, EscapesValuesAndMarksAttachments)
{
    CMailSummary summary;
    summary.ToText = u"a\\b";
    summary.FromText = u"x\ty";
    summary.SubjectText = u"l1\r\nl2 \u00E4";
    summary.DateText = u"Mon";
    summary.HasAttachment = true;
    // Tabs, backslashes and CR/LF inside values are escaped so each message stays one
    // tab-separated line; the columns are name, to, from, subject, date and the attachment mark.
    EXPECT_EQ(FormatListLine("n\tame.eml", summary),
              "n\\tame.eml\ta\\\\b\tx\\ty\tl1\\r\\nl2 \xC3\xA4\tMon\tYes");
    summary.HasAttachment = false;
    // Without an attachment the last cell is empty, so the line ends with the date and a tab.
    EXPECT_EQ(FormatListLine("m.eml", summary).substr(FormatListLine("m.eml", summary).size() - 4),
              "Mon\t");
}

struct EscapeCase {
    const char* name;
    std::string utf8;
    std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class ListFieldEscape : public ::testing::TestWithParam<EscapeCase> {};

// A cell never acts on the terminal: no control character reaches it raw.
TEST_P(ListFieldEscape, ShowsControlsAsEscapes)
{
    EXPECT_EQ(EscapeListField(GetParam().utf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListFieldEscape, ::testing::Values(
    EscapeCase{"escape_sequence", "a\x1B[2Jb", "a\\x1B[2Jb"},
    EscapeCase{"nul_bell_backspace", std::string("\0\a\b", 3), "\\x00\\x07\\x08"},
    EscapeCase{"delete", "x\x7Fy", "x\\x7Fy"},
    EscapeCase{"c1_csi", "a\xC2\x9B" "31m", "a\\x9B31m"},
    EscapeCase{"line_separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
    EscapeCase{"bidi_override", "report \xE2\x80\xAEtxt.exe", "report \\u202Etxt.exe"},
    EscapeCase{"bidi_controls", "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9",
               "\\u061C\\u200E\\u200F\\u202A\\u2066\\u2069"},
    EscapeCase{"arabic_and_dashes_kept", "\xD8\xA8\xE2\x80\x8D\xE2\x81\xA5", "\xD8\xA8\xE2\x80\x8D\xE2\x81\xA5"},
    EscapeCase{"truncated_sequence_kept", "a\xE2\x80", "a\xE2\x80"},
    EscapeCase{"printable_kept", "\xC2\xA0\xC3\xA4\xE2\x80\x93~", "\xC2\xA0\xC3\xA4\xE2\x80\x93~"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListCommand, ListsMessageFilesInNameOrderAndFailsOnOneNotRead)
{
    CTempFolder dir;
    WriteFile(dir, "b.eml", "To: t@x\nFrom: f@x\nSubject: second\nDate: Mon, 1 Jan 2001\n\nbody\n");
    WriteFile(dir, "A.EML",
              "Subject: first\tline\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\n"
              "Content-Type: application/pdf; name=a.pdf\r\n\r\nx\r\n--z--\r\n");
    // notes.txt is not listed while A.EML is, so the extension match ignores case.
    WriteFile(dir, "notes.txt", "Subject: not listed\n\n");
    // no messages, under the one rule the folder tree and the conversion follow too
    fs::create_directory(dir.PathOf("sub.eml"));
    // A folder and a FIFO with message names are neither listed nor counted as skipped, as the
    // summary line below shows.
    ASSERT_EQ(mkfifo(dir.PathOf("pipe.eml").c_str(), 0600), 0);

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunListCommand(std::vector<std::string>{dir.Path()}, out, err), kCliExitOk);
    // A.EML has only a subject, so its to, from and date cells are empty; its pdf part gives
    // "Yes".
    EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                    "A.EML\t\t\tfirst\\tline\t\tYes",
                                    "b.eml\tt@x\tf@x\tsecond\tMon, 1 Jan 2001\t"}));
    // The count summary goes to standard error, so standard output holds only message lines.
    EXPECT_EQ(err.str(), "Listed 2 messages, skipped 0.\n");

    // larger than any message is read; sparse, so it costs no disk
    const std::string huge = dir.PathOf("huge.eml");
    // truncate grows the empty file to one byte past kMaxEmlFileSize, so it is refused by size.
    ASSERT_EQ(truncate(WriteFile(dir, "huge.eml", "").c_str(), kMaxEmlFileSize + 1), 0);
    out.str("");
    err.str("");
    // One message that cannot be read makes the run fail, although the other two are still listed.
    EXPECT_EQ(RunListCommand(std::vector<std::string>{dir.Path()}, out, err), kCliExitFailure);
    EXPECT_EQ(Lines(out.str()).size(), 2u);
    EXPECT_EQ(Lines(err.str()), (std::vector<std::string>{
                                    "orvane-eml2nsf-cli: " + huge + ": too large to read",
                                    "Listed 2 messages, skipped 1 (1 too large to read)."}));
}

TEST(ListCommand, MissingFolderFailsAndBadUsageIsRefused)
{
    CTempFolder dir;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunListCommand(std::vector<std::string>{dir.PathOf("none")}, out, err),
              kCliExitFailure);
    // The error names the missing folder.
    EXPECT_NE(err.str().find(dir.PathOf("none")), std::string::npos);
    EXPECT_EQ(RunListCommand({}, out, err), kCliExitUsage);
    // Two folders are refused, just like none.
    EXPECT_EQ(RunListCommand(std::vector<std::string>{"a", "b"}, out, err), kCliExitUsage);
    EXPECT_TRUE(out.str().empty());
}

// --- search ------------------------------------------------------------------------

class SearchCommand : public ::testing::Test {
protected:
    // The tree holds three single-message files and an mbox with two messages; the mbox's second
    // message matches only through its encoded From.
    void SetUp() override
    {
        fs::create_directories(m_dir.PathOf("Inbox"));
        fs::create_directories(m_dir.PathOf("Archive"));
        WriteFile(m_dir, "a.eml", "From: f@x\nSubject: Caf\xC3\xA9 tonight\n\nbody\n");
        WriteFile(m_dir, "Inbox/b.eml", "From: g@x\nSubject: plans\n\nA CAFE AU LAIT?\n");
        WriteFile(m_dir, "Inbox/c.eml", "From: h@x\nSubject: other\n\nnothing\n");
        WriteFile(m_dir, "Archive/box.mbox",
                  "From x\nSubject: no\n\nx\n\nFrom y\nFrom: =?UTF-8?Q?Caf=C3=A9_Bar?= <c@x>\nSubject: s\n\nx\n");
    }
    CTempFolder m_dir;
};

TEST_F(SearchCommand, PrintsHitsWithTheirFoldersInTreeOrder)
{
    std::ostringstream out;
    std::ostringstream err;
    // "cafe" matches both "Café" and "CAFE", so matching ignores case and accents. An mbox hit is
    // shown as its path with "/#" and the message number, counted from 1.
    EXPECT_EQ(RunSearchCommand(std::vector<std::string>{m_dir.Path(), "cafe"}, out, err), kCliExitOk) << err.str();
    EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{"a.eml\t\tf@x\tCaf\xC3\xA9 tonight\t\t",
                                                          "Inbox/b.eml\t\tg@x\tplans\t\t",
                                                          "Archive/box.mbox/#2\t\tCaf\xC3\xA9 Bar <c@x>\ts\t\t"}));
    // 5 searched counts each mbox message: three files plus two messages in the mbox.
    EXPECT_EQ(err.str(), "Found 3 messages in 5 searched, 0 could not be read.\n");

    out.str("");
    err.str("");
    // --only Inbox limits the search to that sub-folder, where the accented upper-case text still
    // matches b.eml.
    EXPECT_EQ(RunSearchCommand(std::vector<std::string>{m_dir.Path(), "CAFÉ", "--only", "Inbox"}, out, err),
              kCliExitOk);
    EXPECT_EQ(Lines(out.str()), std::vector<std::string>{"Inbox/b.eml\t\tg@x\tplans\t\t"});
}

struct SearchUsageCase {
    const char* name;
    std::vector<std::string> args;  // "DIR" at the start stands for the source folder
    const char* error;
};

// Inherits SearchCommand's SetUp, so each refused row runs against the same folder tree.
class SearchCommandRefused : public SearchCommand, public ::testing::WithParamInterface<SearchUsageCase> {};

TEST_P(SearchCommandRefused, WithExitStatusTwoAndTheReason)
{
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        // "DIR" is replaced after SetUp has made the folder, so a row can name a path inside it.
        if (arg.starts_with("DIR"))
            arg = m_dir.Path() + arg.substr(3);
    }
    std::ostringstream out;
    std::ostringstream err;
    // Each refusal exits with the usage status and writes nothing to standard output.
    EXPECT_EQ(RunSearchCommand(args, out, err), kCliExitUsage);
    EXPECT_NE(err.str().find(GetParam().error), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
}

// A text made only of a combining mark counts as empty, so marks are dropped before the emptiness
// check.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchCommandRefused,
    ::testing::Values(SearchUsageCase{"no_text", {"DIR"}, "TEXT is missing"},
                      SearchUsageCase{"empty_text", {"DIR", ""}, "TEXT is empty"},
                      SearchUsageCase{"only_combining_marks", {"DIR", "\xCC\x81"}, "TEXT is empty"},
                      SearchUsageCase{"two_texts", {"DIR", "a", "b"}, "one SOURCE_DIR and one TEXT"},
                      SearchUsageCase{"unknown_option", {"DIR", "a", "--fast"}, "unknown option --fast"},
                      SearchUsageCase{"only_outside", {"DIR", "a", "--only", "../x"}, "../x: no folder"},
                      SearchUsageCase{"not_a_folder", {"DIR/a.eml", "a"}, "not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- command table -----------------------------------------------------------------

int RunEcho(std::span<const std::string> args, std::ostream& out, std::ostream&)
{
    for (const std::string& arg : args)
        out << arg << ';';
    // The unusual status shows that the handler's return value passes through the dispatcher
    // unchanged.
    return 7;
}

// Each entry gives a name, an argument synopsis, a description and a handler; the usage text is
// built from the synopsis.
constexpr CCliCommand kTestCommands[] = {{"echo", "ARG...", "echo the arguments", RunEcho}};

TEST(CliCommandTable, DispatchesByName)
{
    std::ostringstream out;
    std::ostringstream err;
    // The command name is removed before the handler runs, as "x;y;" shows.
    EXPECT_EQ(RunCliCommand(kTestCommands, std::vector<std::string>{"echo", "x", "y"}, out, err), 7);
    EXPECT_EQ(out.str(), "x;y;");
}

TEST(CliCommandTable, UsageForNothingUnknownAndHelp)
{
    std::ostringstream out;
    std::ostringstream err;
    // No arguments prints usage to standard error with the usage status; --help prints to standard
    // output and succeeds.
    EXPECT_EQ(RunCliCommand(kTestCommands, {}, out, err), kCliExitUsage);
    EXPECT_NE(err.str().find("orvane-eml2nsf-cli echo ARG..."), std::string::npos);
    err.str("");
    EXPECT_EQ(RunCliCommand(kTestCommands, std::vector<std::string>{"nope"}, out, err), kCliExitUsage);
    EXPECT_NE(err.str().find("nope: unknown command"), std::string::npos);
    EXPECT_EQ(RunCliCommand(kTestCommands, std::vector<std::string>{"--help"}, out, err), kCliExitOk);
    EXPECT_NE(out.str().find("Usage:"), std::string::npos);
}

// --- the program itself --------------------------------------------------------------

// The program's exit status, or -1 when it did not exit (a signal ended it). Standard
// output goes to stdoutFile, or, when it is empty, into a pipe whose reading end is
// already closed.
int RunProgram(const std::vector<std::string>& args, const fs::path& stdoutFile,
               const fs::path& stderrFile)
{
    const std::string program = std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli";
    std::vector<char*> argv;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings held by all, so all must outlive posix_spawn; data on a
    // non-const string gives the char* that posix_spawn takes.
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdoutFile.empty()) {
        // O_CLOEXEC keeps both pipe ends out of the child except the copy that dup2 puts on
        // descriptor 1, which loses the flag.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return -1;
        // The read end is closed before the spawn, so every write by the child meets a pipe with
        // no reader.
        close(pipeFds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
        // The child opens the file itself; 0600 applies only when the file is created.
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int nSpawn = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end after the spawn; the child keeps its duplicate.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (nSpawn != 0)
        return -1;
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // A child ended by a signal, such as an unhandled SIGPIPE, gives -1.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CliProgram, ExitStatusesAndOutput)
{
    // Skipped when the build did not produce the program.
    if (!fs::exists(std::string(ORVANE_BIN_DIR) + "/orvane-eml2nsf-cli"))
        GTEST_SKIP() << "the program is not built in this build";
    CTempFolder dir;
    const std::string eml = WriteFile(dir, "m.eml", "Subject: s\n\nbody\n");
    const fs::path out = dir.PathOf("out.txt");
    const fs::path err = dir.PathOf("err.txt");

    EXPECT_EQ(RunProgram({"inspect", eml}, out, err), 0);
    EXPECT_TRUE(nlohmann::json::accept(Lines(ReadText(out)).at(0)));
    EXPECT_EQ(RunProgram({"inspect", eml, dir.PathOf("gone.eml")}, out, err), 1);
    EXPECT_EQ(Lines(ReadText(out)).size(), 1u);
    EXPECT_NE(ReadText(err).find("gone.eml: no such file"), std::string::npos);
    EXPECT_EQ(RunProgram({"list", dir.Path()}, out, err), 0);
    EXPECT_EQ(ReadText(out), "m.eml\t\t\ts\t\t\n");
    // output that cannot be written is a failure, for every command that prints
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", dir.Path()}, std::vector<std::string>{"inspect", eml}}) {
        // Every write to /dev/full fails with ENOSPC, so the program must notice the failed output
        // and exit 1 with the error text.
        EXPECT_EQ(RunProgram(args, "/dev/full", err), 1) << args[0];
        EXPECT_NE(ReadText(err).find("standard output: No space left on device"), std::string::npos) << args[0];
    }
    // a closed pipe (`| head` that has ended) is such a failure too, not a killing signal
    std::vector<std::vector<std::string>> vPrinting = {{"list", dir.Path()}, {"inspect", eml}};
    // dump is tried only when a sample database file sits beside the program.
    if (const std::string strTemplate = std::string(ORVANE_BIN_DIR) + "/sample.nsf"; fs::exists(strTemplate))
        vPrinting.push_back({"dump", strTemplate});
    for (const std::vector<std::string>& args : vPrinting) {
        // An empty path selects the closed pipe: the program must report EPIPE and exit 1, not die
        // by SIGPIPE, which would come back as -1.
        EXPECT_EQ(RunProgram(args, {}, err), 1) << args[0];
        EXPECT_NE(ReadText(err).find("standard output: Broken pipe"), std::string::npos) << args[0];
    }
    // An unknown command and no command both give status 2.
    EXPECT_EQ(RunProgram({"frobnicate"}, out, err), 2);
    EXPECT_EQ(RunProgram({}, out, err), 2);
}

} // namespace
