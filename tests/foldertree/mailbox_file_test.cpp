/*
 * Checks how mailbox files are recognised and split into messages: IsMailboxFile decides from a
 * file's kind and first bytes whether it is a mailbox, IndexMailboxFile records one span per
 * message, and ReadMailboxMessage returns the bytes of one span. Table-driven rows fix the
 * splitting rules, including the unquoting of '>From' lines and a 'From ' line cut by the 1 MiB
 * read block, and which entries the sniff rejects. The last test puts mailbox files into a
 * CFolderTree, where each becomes a childless item beside the plain folder that holds it.
 */
#include "foldertree/folder_tree.h"
#include "foldertree/mailbox_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the rows' '\r\n' line ends byte for byte; the temporary stream is flushed and
// closed at the end of the statement, before anything reads the file.
void WriteFile(const std::string& strPath, const std::string& strBytes) {
    std::ofstream(strPath, std::ios::binary) << strBytes;
}

// The messages of the mailbox file, as the scan reads them.
std::vector<std::string> ReadMessages(const std::string& strPath) {
    // EXPECT rather than ASSERT lets the function return what it gathered even after a failed
    // index or read, so the caller's comparison still runs; strBytes is reused for each span and
    // copied into the vector.
    std::vector<CMailboxSpan> vecSpans;
    EXPECT_TRUE(IndexMailboxFile(strPath, vecSpans));
    std::vector<std::string> vecMessages;
    std::string strBytes;
    for (const CMailboxSpan& span : vecSpans) {
        EXPECT_TRUE(ReadMailboxMessage(strPath, span, strBytes));
        vecMessages.push_back(strBytes);
    }
    return vecMessages;
}

// One table row: name becomes the test's name, strMailbox is the whole file, and vecMessages holds
// the messages expected from it, in file order.
struct MailboxCase {
    const char* name;
    std::string strMailbox;
    std::vector<std::string> vecMessages;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const MailboxCase& c, std::ostream* pOut) { *pOut << c.name; }

class MailboxMessages : public ::testing::TestWithParam<MailboxCase> {};

// The rows fix the rules: the 'From ' line itself is dropped, one '>' is taken from a '>From' at a
// line's start but not from one mid-line, '\r\n' is kept, and only the single blank line just
// before the next 'From ' line is dropped, so 'body\n\n\n' before 'From y' gives 'body\n\n'.
TEST_P(MailboxMessages, SplitsAtFromLinesAndUnquotes) {
    CTempFolder temp;
    const std::string strPath = temp.PathOf("box.mbox");
    WriteFile(strPath, GetParam().strMailbox);
    EXPECT_TRUE(IsMailboxFile(strPath));
    EXPECT_EQ(ReadMessages(strPath), GetParam().vecMessages);
}

// 'From' inside a line or in 'Fromage' splits nothing; a trailing 'From y' with no line end still
// ends the message before it, dropping its blank line, but yields no message of its own, while two
// adjacent 'From ' lines give an empty message.
INSTANTIATE_TEST_SUITE_P(Rows, MailboxMessages, ::testing::Values(
    MailboxCase{"three_messages_with_quoted_from_lines",
                "From a@example.org Thu Dec 17 10:00:00 2026\nSubject: one\n\n>From the start\n\n"
                "From b@example.org Thu Dec 17 10:01:00 2026\nSubject: two\n\n>>From kept quoted once\n"
                "say >From mid-line\n\n"
                "From c@example.org Thu Dec 17 10:02:00 2026\r\nSubject: three\r\n\r\nbody\r\n",
                {"Subject: one\n\nFrom the start\n",
                 "Subject: two\n\n>From kept quoted once\nsay >From mid-line\n",
                 "Subject: three\r\n\r\nbody\r\n"}},
    MailboxCase{"from_inside_a_line_splits_nothing", "From x\nSubject: a\n\nsay From me\nFromage\n",
                {"Subject: a\n\nsay From me\nFromage\n"}},
    MailboxCase{"last_message_without_line_end", "From x\nSubject: a\n\nlast", {"Subject: a\n\nlast"}},
    MailboxCase{"only_one_blank_line_is_the_writers", "From x\nSubject: a\n\nbody\n\n\nFrom y\nSubject: b\n",
                {"Subject: a\n\nbody\n\n", "Subject: b\n"}},
    MailboxCase{"from_line_at_the_end_has_no_message", "From x\nSubject: a\n\nFrom y", {"Subject: a\n"}},
    MailboxCase{"empty_message_between_from_lines", "From x\nFrom y\nSubject: b\n", {"", "Subject: b\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The index reads the file in blocks of 1 MiB: a "From " line cut by a block's end,
// anywhere in its first bytes or its line end, must still split.
class MailboxBlockEdge : public ::testing::TestWithParam<int> {};

TEST_P(MailboxBlockEdge, FromLineAcrossBlocksStillSplits) {
    constexpr int kBlock = 1 << 20;
    const std::string strHead = "From x\nSubject: a\n\n";
    // 'From y' then starts at byte kBlock + GetParam(): 7 bytes of 'From x\n', 12 of headers,
    // kBlock + P - 20 'y's and one '\n'. At -5 the block ends right after 'From ', at 0 the line
    // opens the second block, and at positive offsets the boundary falls at or before the '\n'
    // ending the y line.
    const std::string strFirst = "Subject: a\n\n" + std::string(kBlock + GetParam() - strHead.size() - 1, 'y') + "\n";
    // No blank line precedes 'From y', so the first message keeps its final '\n' and equals
    // strFirst; '>From z' checks unquoting after the boundary.
    const std::string strMailbox = "From x\n" + strFirst + "From y\nSubject: b\n\n>From z\n";
    CTempFolder temp;
    const std::string strPath = temp.PathOf("big");
    WriteFile(strPath, strMailbox);
    const std::vector<std::string> vecMessages = ReadMessages(strPath);
    ASSERT_EQ(vecMessages.size(), 2u);
    EXPECT_EQ(vecMessages[0], strFirst);
    EXPECT_EQ(vecMessages[1], "Subject: b\n\nFrom z\n");
}

// Negative offsets cut the 'From y\n' line itself, from -8, just past its line end, to -1, right
// after its 'F'.
INSTANTIATE_TEST_SUITE_P(Offsets, MailboxBlockEdge, ::testing::Values(-8, -5, -4, -3, -1, 0, 1, 4, 5, 6));

struct SniffCase {
    const char* name;
    const char* pszEntry;  // a CTempFolder spec, or a file written with strBytes
    std::string strBytes;
    // Whether IsMailboxFile must accept the entry.
    bool bMailbox;
};

void PrintTo(const SniffCase& c, std::ostream* pOut) { *pOut << c.name; }

class MailboxSniff : public ::testing::TestWithParam<SniffCase> {};

// A file counts only when it starts with 'From ' exactly, whatever its name: 'From:', lower-case
// 'from ' and a four-byte 'From' are rejected, as are the '|' entry and a folder.
TEST_P(MailboxSniff, OnlyRegularFilesStartingWithFromLine) {
    CTempFolder temp;
    // Rows without bytes make the entry through CTempFolder::Add from its spec; the others write
    // strBytes to a file of that name.
    const std::string strEntry = GetParam().pszEntry;
    if (GetParam().strBytes.empty())
        temp.Add(strEntry);
    else
        WriteFile(temp.PathOf(strEntry), GetParam().strBytes);
    // A spec's trailing '|' or '/' is not part of the entry's name, so it is cut off before the
    // path is formed.
    const std::string strPath = temp.PathOf(strEntry.ends_with('|') || strEntry.ends_with('/')
                                                ? strEntry.substr(0, strEntry.size() - 1)
                                                : strEntry);
    EXPECT_EQ(IsMailboxFile(strPath), GetParam().bMailbox);
}

INSTANTIATE_TEST_SUITE_P(Rows, MailboxSniff, ::testing::Values(
    SniffCase{"from_line", "Inbox", "From a@b Thu\n", true},
    SniffCase{"header_from_field", "m.txt", "From: a@b\n\nx\n", false},
    SniffCase{"short_file", "m", "From", false},
    SniffCase{"lower_case", "m", "from a@b\n", false},
    SniffCase{"fifo_never_opened_blocking", "box|", "", false},
    SniffCase{"folder", "box/", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both files that start with a 'From ' line become items under A whatever their extension, while
// notes.txt becomes no item and is reported among A's skipped files.
TEST(MailboxInTree, MailboxFileIsAFolderOfItsMessages) {
    CTempFolder temp;
    temp.Add("root/A/");
    WriteFile(temp.PathOf("root/A/Inbox.mbox"), "From x\nSubject: a\n\nbody\n");
    WriteFile(temp.PathOf("root/A/Sent"), "From x\nSubject: b\n\nbody\n");
    WriteFile(temp.PathOf("root/A/notes.txt"), "not mail\n");
    CFolderTree tree;
    CFolderTreeItem* pRoot = tree.FillFolderTree(temp.PathOf("root"));
    CFolderTreeItem* pA = tree.GetChildItem(pRoot);
    ASSERT_NE(pA, nullptr);
    // A, a plain folder, has item data 0 and each mailbox item below has 1; a mailbox item has no
    // children and its folder path is the file's own path.
    EXPECT_EQ(tree.GetItemData(pA), 0);
    std::vector<std::string> vecItems;
    for (CFolderTreeItem* p = tree.GetChildItem(pA); p; p = tree.GetNextSiblingItem(p)) {
        vecItems.push_back(tree.GetItemText(p) + " " + std::to_string(tree.GetItemData(p)));
        EXPECT_FALSE(tree.ItemHasChildren(p));
        EXPECT_EQ(tree.GetItemFolderPath(p), temp.PathOf("root/A/" + tree.GetItemText(p)));
    }
    EXPECT_EQ(vecItems, (std::vector<std::string>{"Sent 1", "Inbox.mbox 1"}));
    // notes.txt is the one skipped file, gathered in a single entry whose Count is 1.
    const std::vector<CSkippedFiles> vecSkipped = tree.GetItemSkippedFiles(pA);
    ASSERT_EQ(vecSkipped.size(), 1u);
    EXPECT_EQ(vecSkipped[0].Count, 1);
}

}  // namespace
