#include <gtest/gtest.h>

#include <string>

#include "notes/conversion_log.h"

namespace {

CConversionLogEntry Entry(ConversionLogKind kind)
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
    return entry;
}

struct LogLineCase {
    const char* name;
    ConversionLogKind kind;
    std::u16string line;
};

class ConversionLogLine : public ::testing::TestWithParam<LogLineCase> {};

TEST_P(ConversionLogLine, ReadsAsTheUserSeesIt)
{
    EXPECT_EQ(FormatLogLine(Entry(GetParam().kind)), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConversionLogLine, ::testing::Values(
    LogLineCase{"opening", ConversionLogKind::OpeningExistingDatabase, u"Opening existing NSF Database."},
    LogLineCase{"creating", ConversionLogKind::CreatingDatabase, u"Creating NSF Database."},
    LogLineCase{"not_created", ConversionLogKind::DatabaseNotCreated, u"Database not created."},
    LogLineCase{"folder", ConversionLogKind::ProcessingFolder, u"Processing folder: Archive\\Inbox"},
    LogLineCase{"saved_has_two_blanks", ConversionLogKind::MessageSaved,
                u"Weekly report[Sales Desk]  is saving...."},
    LogLineCase{"not_saved", ConversionLogKind::MessageNotSaved,
                u"Weekly report[Sales Desk] could not be saved: database or disk is full"},
    LogLineCase{"not_read", ConversionLogKind::FileNotRead, u"Could not read file: /m/a.eml"},
    LogLineCase{"counts", ConversionLogKind::RunCounts,
                u"Converted 12 messages, 1 failed, 2 could not be read."},
    LogLineCase{"completed", ConversionLogKind::RunCompleted,
                u"Saving process completed, destination folder path is: /m/a.eml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversionCounts, CountOnlyMessageEntries)
{
    CConversionCounts counts;
    for (ConversionLogKind kind : {ConversionLogKind::ProcessingFolder, ConversionLogKind::MessageSaved,
                                   ConversionLogKind::MessageSaved, ConversionLogKind::MessageNotSaved,
                                   ConversionLogKind::FileNotRead, ConversionLogKind::RunCounts,
                                   ConversionLogKind::RunCompleted})
        counts.Count(kind);
    EXPECT_EQ(counts.nConverted, 2);
    EXPECT_EQ(counts.nFailed, 1);
    EXPECT_EQ(counts.nUnreadable, 1);
    EXPECT_FALSE(counts.AllConverted());
    EXPECT_TRUE(CConversionCounts{}.AllConverted());
}

} // namespace
