/*
 * Tests the text FormatLogLine writes for each entry kind and the escaping it applies to every
 * field taken from messages or files. Also tests how CConversionCounts tallies entries and how the
 * run counts line names what was left out. Entry fills every field, so each row changes only the
 * kind and shows which fields its line reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "notes/conversion_log.h"

namespace {

// The counts 12, 1 and 2 and the file count 3 show up only in the counts and skipped-files lines.
CConversionLogEntry Entry(EConversionLogKind kind)
{
    CConversionLogEntry entry;
    entry.Kind = kind;
    entry.FolderName = u"Archive\\Inbox";
    entry.Subject = u"Weekly report";
    entry.Sender = u"Sales Desk";
    entry.ErrorText = u"database or disk is full";
    entry.Path = u"/m/a.eml";
    entry.Counts.nConverted = 12;
    entry.Counts.nFailed = 1;
    entry.Counts.nUnreadable = 2;
    entry.FileCount = 3;
    return entry;
}

struct LogLineCase {
    const char* name;
    EConversionLogKind kind;
    std::u16string line;
};

class ConversionLogLine : public ::testing::TestWithParam<LogLineCase> {};

// The match is exact, down to the two blanks before "is saving" and the four dots.
TEST_P(ConversionLogLine, ReadsAsTheUserSeesIt)
{
    EXPECT_EQ(FormatLogLine(Entry(GetParam().kind)), GetParam().line);
}

// The incomplete row appends "-wal" to Path to name the file that must stay beside the database.
INSTANTIATE_TEST_SUITE_P(Rows, ConversionLogLine, ::testing::Values(
    LogLineCase{"opening", EConversionLogKind::OpeningExistingDatabase, u"Opening existing NSF Database."},
    LogLineCase{"creating", EConversionLogKind::CreatingDatabase, u"Creating NSF Database."},
    LogLineCase{"not_created", EConversionLogKind::DatabaseNotCreated, u"Database not created."},
    LogLineCase{"folder", EConversionLogKind::ProcessingFolder, u"Processing folder: Archive\\Inbox"},
    LogLineCase{"saved_has_two_blanks", EConversionLogKind::MessageSaved,
                u"Weekly report[Sales Desk]  is saving...."},
    LogLineCase{"not_saved", EConversionLogKind::MessageNotSaved,
                u"Weekly report[Sales Desk] could not be saved: database or disk is full"},
    LogLineCase{"already_stored", EConversionLogKind::MessageAlreadyStored,
                u"Weekly report[Sales Desk] is already in the database."},
    LogLineCase{"skipped_by_name", EConversionLogKind::FilesSkippedByName,
                u"Skipped 3 files not named .eml in: /m/a.eml"},
    LogLineCase{"not_messages", EConversionLogKind::FilesNotMessages,
                u"Skipped 3 files that do not read as messages in: /m/a.eml"},
    LogLineCase{"not_read_with_reason", EConversionLogKind::FileNotRead,
                u"Could not read file: /m/a.eml (database or disk is full)"},
    LogLineCase{"folder_not_read", EConversionLogKind::FolderNotRead, u"Could not read folder: /m/a.eml"},
    LogLineCase{"counts", EConversionLogKind::RunCounts,
                u"Converted 12 messages, 1 failed, 2 could not be read."},
    LogLineCase{"completed", EConversionLogKind::RunCompleted,
                u"Saving process completed, destination folder path is: /m/a.eml"},
    LogLineCase{"stopped", EConversionLogKind::RunStopped,
                u"Saving process stopped before its end, destination folder path is: /m/a.eml"},
    LogLineCase{"incomplete", EConversionLogKind::DatabaseIncomplete,
                u"The database is incomplete: /m/a.eml-wal holds its last documents and must stay beside /m/a.eml."}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: the raw text and its escaped form.
struct EscapeCase {
    const char* name;
    std::u16string text;
    std::u16string shown;
};

class LogTextEscape : public ::testing::TestWithParam<EscapeCase> {};

// Texts from messages and file names cannot print a second, forged line or act on a
// terminal: every text of every entry goes through the same escaping.
TEST_P(LogTextEscape, ShowsControlCharactersInEveryText)
{
    // The same text goes into subject, sender and error at once, so each field is checked through
    // the one line.
    CConversionLogEntry entry = Entry(EConversionLogKind::MessageNotSaved);
    entry.Subject = entry.Sender = entry.ErrorText = GetParam().text;
    const std::u16string& strShown = GetParam().shown;
    EXPECT_EQ(FormatLogLine(entry), strShown + u"[" + strShown + u"] could not be saved: " + strShown);
    entry.Kind = EConversionLogKind::FileNotRead;
    entry.Path = GetParam().text;
    EXPECT_TRUE(FormatLogLine(entry).ends_with(u": " + strShown + u" (" + strShown + u")"));
    entry.ErrorText.clear();
    // With ErrorText empty, FileNotRead drops the reason in brackets and ends at the path, as
    // FolderNotRead and RunCompleted do.
    for (const EConversionLogKind kind : {EConversionLogKind::FileNotRead, EConversionLogKind::FolderNotRead,
                                         EConversionLogKind::RunCompleted}) {
        entry.Kind = kind;
        EXPECT_TRUE(FormatLogLine(entry).ends_with(u": " + strShown));
    }
    entry.Kind = EConversionLogKind::ProcessingFolder;
    entry.FolderName = GetParam().text;
    EXPECT_EQ(FormatLogLine(entry), u"Processing folder: " + strShown);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogTextEscape, ::testing::Values(
    EscapeCase{"forged_line", u"a\r\nSaving process completed.", u"a\\r\\nSaving process completed."},
    EscapeCase{"tab", u"a\tb", u"a\\tb"},
    EscapeCase{"terminal_escape", u"\x1B[2J\x07", u"\\x1B[2J\\x07"},
    EscapeCase{"nul_and_delete", std::u16string(u"a\0b\x7F", 4), u"a\\x00b\\x7F"},
    EscapeCase{"c1_controls", u"\x85\x9B", u"\\x85\\x9B"},
    EscapeCase{"line_separators", u"\u2028\u2029", u"\\u2028\\u2029"},
    EscapeCase{"bidi_override_reverses_nothing", u"report \u202Etxt.exe", u"report \\u202Etxt.exe"},
    EscapeCase{"bidi_controls", u"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
               u"\\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069"},
    EscapeCase{"plain_text_kept", u"J\u00F6rg \\ \u00A0\uFF3C\U0001F600", u"J\u00F6rg \\ \u00A0\uFF3C\U0001F600"}),
    [](const auto& info) { return std::string(info.param.name); });

// MessageSaved adds to nConverted, MessageNotSaved to nFailed, FileNotRead and FolderNotRead to
// nUnreadable, and MessageAlreadyStored to nSkipped. FilesSkippedByName adds its FileCount, 4, to
// nSkippedByName, and the other kinds leave these five counts alone.
TEST(ConversionCounts, CountOnlyMessageEntries)
{
    CConversionCounts counts;
    for (EConversionLogKind kind : {EConversionLogKind::ProcessingFolder, EConversionLogKind::MessageSaved,
                                   EConversionLogKind::MessageSaved, EConversionLogKind::MessageNotSaved,
                                   EConversionLogKind::FileNotRead, EConversionLogKind::FolderNotRead,
                                   EConversionLogKind::RunCounts,
                                   EConversionLogKind::MessageAlreadyStored, EConversionLogKind::FilesSkippedByName,
                                   EConversionLogKind::RunCompleted}) {
        CConversionLogEntry entry;
        entry.Kind = kind;
        entry.FileCount = 4;
        counts.Count(entry);
    }
    EXPECT_EQ(counts.nConverted, 2);
    EXPECT_EQ(counts.nFailed, 1);
    EXPECT_EQ(counts.nUnreadable, 2);
    EXPECT_EQ(counts.nSkipped, 1);
    EXPECT_EQ(counts.nSkippedByName, 4);
    // False with 1 failed and 2 unreadable; a default tally gives true.
    EXPECT_FALSE(counts.AllConverted());
    EXPECT_TRUE(CConversionCounts{}.AllConverted());
}

// A run that left nothing out prints the counts line it always printed; what it left out
// is named only when there is some.
TEST(ConversionCounts, LineNamesSkippedMessagesAndFilesOnlyWhenThereAreSome)
{
    // Extra clauses follow in a fixed order, skipped messages first and then files skipped by
    // name; nNotMessages adds "files skipped as no messages".
    CConversionLogEntry entry = Entry(EConversionLogKind::RunCounts);
    entry.Counts.nSkipped = 5;
    EXPECT_EQ(FormatLogLine(entry), u"Converted 12 messages, 1 failed, 2 could not be read, 5 skipped.");
    entry.Counts.nSkippedByName = 7;
    EXPECT_EQ(FormatLogLine(entry),
              u"Converted 12 messages, 1 failed, 2 could not be read, 5 skipped, 7 files skipped by name.");
    entry.Counts.nSkipped = 0;
    EXPECT_EQ(FormatLogLine(entry), u"Converted 12 messages, 1 failed, 2 could not be read, 7 files skipped by name.");
    entry.Counts.nSkippedByName = 0;
    entry.Counts.nNotMessages = 2;
    EXPECT_EQ(FormatLogLine(entry),
              u"Converted 12 messages, 1 failed, 2 could not be read, 2 files skipped as no messages.");
}

} // namespace
