/*
 * Checks the folder listing helpers against table rows and against real folders. The rows expect
 * IsEmlFileName to match a .eml suffix in any ASCII case, and JoinFolderPath and TrimFolderPath to
 * handle slashes at the join and at the end. FolderHasEmlFiles, ListEmlFiles and ListMessageFiles
 * are expected to tell entries apart by their kind, not only by their name. Each table is a
 * parameterized suite whose rows carry a name that becomes both the test name and, through
 * PrintTo, the printed parameter. Folder rows are built in a fresh CTempFolder. In their entry
 * strings a trailing slash makes a folder, a trailing bar makes a FIFO and " -> " makes a link.
 */
#include "foldertree/folder_listing.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Truncates the file and writes the bytes as given; binary mode prevents newline conversion. The
// temporary stream closes at the end of the statement, before the next step reads the file.
void WriteTextFile(const std::string& strPath, const std::string& strText) {
    std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strText;
}

// Names each instantiated test after its row's name field. gtest accepts only letters, digits and
// underscores there, and every row name keeps to that.
auto CaseName = [](const auto& info) { return std::string(info.param.name); };

struct EmlNameCase {
    const char* name;
    std::string strName;
    bool bEml;
};

// gtest finds this through argument lookup, so a failing row prints its name instead of the raw
// bytes of its strings.
void PrintTo(const EmlNameCase& c, std::ostream* pOut) { *pOut << c.name; }

class EmlFileName : public ::testing::TestWithParam<EmlNameCase> {};

TEST_P(EmlFileName, MatchesSuffixIgnoringAsciiCase) {
    EXPECT_EQ(IsEmlFileName(GetParam().strName), GetParam().bEml);
}

// Only the last four bytes matter, compared with ".eml" with ASCII case folded. The stem may be
// empty or any bytes. "eml" without a dot, a longer or shorter extension, a trailing blank or
// tilde, or other bytes in place of the 'e' all fail.
INSTANTIATE_TEST_SUITE_P(Rows, EmlFileName, ::testing::Values(
    EmlNameCase{"lower", "m.eml", true},
    EmlNameCase{"upper", "M.EML", true},
    EmlNameCase{"mixed", "m.eMl", true},
    EmlNameCase{"suffix_only", ".eml", true},
    EmlNameCase{"non_utf8_stem", "\xff\xfe.eml", true},
    EmlNameCase{"two_dots", "a.b.eml", true},
    EmlNameCase{"no_dot", "eml", false},
    EmlNameCase{"stem_without_dot", "meml", false},
    EmlNameCase{"longer_extension", "m.emlx", false},
    EmlNameCase{"backup_tilde", "m.eml~", false},
    EmlNameCase{"shorter_extension", "m.em", false},
    EmlNameCase{"trailing_space", "m.eml ", false},
    EmlNameCase{"non_ascii_lookalike", "m.\xc3\xa9ml", false},
    EmlNameCase{"empty", "", false}),
    CaseName);

struct PathCase {
    const char* name;
    std::string strFolder;
    std::string strName;
    std::string strJoined;
};

void PrintTo(const PathCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderPathJoin : public ::testing::TestWithParam<PathCase> {};

TEST_P(FolderPathJoin, JoinsWithOneSlash) {
    EXPECT_EQ(JoinFolderPath(GetParam().strFolder, GetParam().strName), GetParam().strJoined);
}

// The rows expect exactly one slash at the join. A folder already ending in '/' (the root
// included) gets none added, and an empty side yields the other side unchanged.
INSTANTIATE_TEST_SUITE_P(Rows, FolderPathJoin, ::testing::Values(
    PathCase{"plain", "/home/u/Mail", "Inbox", "/home/u/Mail/Inbox"},
    PathCase{"folder_ends_in_slash", "/home/u/Mail/", "Inbox", "/home/u/Mail/Inbox"},
    PathCase{"filesystem_root", "/", "Mail", "/Mail"},
    PathCase{"empty_name", "/home/u/Mail", "", "/home/u/Mail"},
    PathCase{"empty_folder", "", "Inbox", "Inbox"},
    PathCase{"relative", "Mail", "2015", "Mail/2015"}),
    CaseName);

struct TrimCase {
    const char* name;
    std::string strTyped;
    std::string strTrimmed;
};

void PrintTo(const TrimCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderPathTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(FolderPathTrim, DropsTrailingSlashesButKeepsTheRoot) {
    EXPECT_EQ(TrimFolderPath(GetParam().strTyped), GetParam().strTrimmed);
}

// Only trailing slashes go, down to one when the whole text is slashes, so "//" becomes "/".
// Doubled slashes inside the path stay as typed.
INSTANTIATE_TEST_SUITE_P(Rows, FolderPathTrim, ::testing::Values(
    TrimCase{"no_slash", "/home/u/Mail", "/home/u/Mail"},
    TrimCase{"one_slash", "/home/u/Mail/", "/home/u/Mail"},
    TrimCase{"many_slashes", "/home/u/Mail///", "/home/u/Mail"},
    TrimCase{"filesystem_root", "/", "/"},
    TrimCase{"doubled_root", "//", "/"},
    TrimCase{"inner_slashes_kept", "/home//u/Mail", "/home//u/Mail"},
    TrimCase{"empty", "", ""}),
    CaseName);

// Which entries make a folder hold messages: names ending in .eml in any case
// that stand for regular files (links to them too); folders, FIFOs and dangling
// links of such names do not.
struct HasEmlCase {
    const char* name;
    std::vector<std::string> vecEntries;  // made inside the folder "F"
    // Expected result. The rows only reach 0 or 1, so they tell a folder with messages from one
    // without, not how many messages it holds.
    int nHas;
};

void PrintTo(const HasEmlCase& c, std::ostream* pOut) { *pOut << c.name; }

class FolderHasEml : public ::testing::TestWithParam<HasEmlCase> {};

// The same folder is named three ways below: base plus relative name, its full path with an empty
// name, and its full path with a trailing slash. All three must agree.
TEST_P(FolderHasEml, CountsOnlyRegularEmlFiles) {
    CTempFolder temp;
    temp.Add("F/");
    for (const std::string& strEntry : GetParam().vecEntries)
        temp.Add("F/" + strEntry);
    EXPECT_EQ(FolderHasEmlFiles(temp.Path(), "F"), GetParam().nHas);
    EXPECT_EQ(FolderHasEmlFiles(temp.PathOf("F"), ""), GetParam().nHas);
    EXPECT_EQ(FolderHasEmlFiles(temp.PathOf("F") + "/", ""), GetParam().nHas);
}

// A link counts by what it leads to: to a regular file it counts, to a folder or to nothing it
// does not. A message in a subfolder is not counted for its parent.
INSTANTIATE_TEST_SUITE_P(Rows, FolderHasEml, ::testing::Values(
    HasEmlCase{"empty_folder", {}, 0},
    HasEmlCase{"one_message", {"m.eml"}, 1},
    HasEmlCase{"upper_case_extension", {"M.EML"}, 1},
    HasEmlCase{"hidden_message", {".m.eml"}, 1},
    HasEmlCase{"other_files_only", {"m.txt", "m.emlx", "eml"}, 0},
    HasEmlCase{"folder_named_eml", {"x.eml/"}, 0},
    HasEmlCase{"message_only_in_subfolder", {"sub/m.eml"}, 0},
    HasEmlCase{"fifo_named_eml", {"x.eml|"}, 0},
    HasEmlCase{"link_to_message", {"real.txt", "x.eml -> real.txt"}, 1},
    HasEmlCase{"dangling_link", {"x.eml -> gone.eml"}, 0},
    HasEmlCase{"link_to_folder", {"d/", "x.eml -> d"}, 0},
    HasEmlCase{"fifo_beside_message", {"a.eml|", "b.eml"}, 1}),
    CaseName);

// A folder that does not exist, or an empty path and name, gives 0 rather than an error.
TEST(FolderHasEmlMissing, MissingFolderHoldsNone) {
    CTempFolder temp;
    EXPECT_EQ(FolderHasEmlFiles(temp.Path(), "absent"), 0);
    EXPECT_EQ(FolderHasEmlFiles("", ""), 0);
}

// The expected order is plain byte order: 'B' (0x42) before '_' (0x5F) before 'a' (0x61), and the
// name starting with byte 0xC3 comes last. The link is listed under its own name. The preset
// "stale" entry shows the vector is replaced, not appended to.
TEST(ListEml, SortsRegularMessagesByBytes) {
    CTempFolder temp;
    temp.AddAll({"b.eml", "B.EML", "a.Eml", "_.eml", "\xc3\xa9.eml", "note.txt", "dir.eml/", "pipe.eml|",
                 "link.eml -> a.Eml", "dangling.eml -> none"});
    std::vector<std::string> vecNames{"stale"};
    ASSERT_TRUE(ListEmlFiles(temp.Path(), vecNames));
    EXPECT_EQ(vecNames, (std::vector<std::string>{"B.EML", "_.eml", "a.Eml", "b.eml", "link.eml", "\xc3\xa9.eml"}));
}

TEST(ListEml, FailsOnMissingFolder) {
    CTempFolder temp;
    std::vector<std::string> vecNames{"stale"};
    // On failure the output is emptied as well, so no stale name survives.
    EXPECT_FALSE(ListEmlFiles(temp.PathOf("absent"), vecNames));
    EXPECT_TRUE(vecNames.empty());
}

struct HeadCase {
    const char* name;
    std::string head;
    bool message;
};

class MessageHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(MessageHead, ReadsAsMessageOnlyWithAHeaderBlockNamingAKeyField) {
    EXPECT_EQ(HeadReadsAsMessage(GetParam().head), GetParam().message);
}

// The header block must begin on the first line. Each line up to the first blank one is either a
// field with a colon after a blank-free name, or a folded line starting with a blank or tab after
// a field. From, Subject and Message-ID count as key fields in any case. The mbox separator fails
// because blanks come before its first colon.
INSTANTIATE_TEST_SUITE_P(Rows, MessageHead, ::testing::Values(
    HeadCase{"maildir_file", "Return-Path: <a@x>\nReceived: from x\n\tby y\nFrom: a@x\n\nbody", true},
    HeadCase{"crlf_subject_only", "Subject: hi\r\n\r\n", true},
    HeadCase{"message_id_any_case", "MESSAGE-id: <1@x>\n", true},
    HeadCase{"no_key_field", "X-Mailer: y\nContent-Type: text/plain\n\nFrom: a@x\n", false},
    HeadCase{"key_field_after_blank_line", "X-A: 1\n\nSubject: s\n", false},
    HeadCase{"prose", "Dear Sir,\nFrom: a friend\n", false},
    HeadCase{"mbox_separator_line", "From a@x Mon Jan  1 00:00:00 2024\nSubject: s\n", false},
    HeadCase{"fold_before_any_field", " Subject: s\n", false},
    HeadCase{"blank_in_field_name", "Sub ject: s\n", false},
    HeadCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// a.eml is created empty yet kept under AnyMessage, so its name alone suffices there. The
// maildir-style name is taken for its content, and notes.txt is refused for its content. The FIFO
// and the subfolder are left out. The second call reuses vecNames, so its result replaces the
// first.
TEST(ListMessageFiles, AnyMessageTakesFilesThatReadAsMessagesWhateverTheirNames) {
    CTempFolder temp;
    temp.AddAll({"d/a.eml", "d/1700000000.M1P2.host:2,S", "d/notes.txt", "d/fifo|", "d/sub/"});
    WriteTextFile(temp.PathOf("d/1700000000.M1P2.host:2,S"), "From: a@x\nSubject: s\n\nbody\n");
    WriteTextFile(temp.PathOf("d/notes.txt"), "shopping list\n");
    std::vector<std::string> vecNames;
    ASSERT_TRUE(ListMessageFiles(temp.PathOf("d"), EMessageFileRule::AnyMessage, vecNames));
    EXPECT_EQ(vecNames, (std::vector<std::string>{"1700000000.M1P2.host:2,S", "a.eml"}));
    ASSERT_TRUE(ListMessageFiles(temp.PathOf("d"), EMessageFileRule::EmlName, vecNames));
    EXPECT_EQ(vecNames, (std::vector<std::string>{"a.eml"}));
}

}  // namespace
