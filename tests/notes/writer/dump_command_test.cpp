/*
 * Checks the dump command in two layers: FormatDumpValue's quoting, escaping and shortening of one
 * value, and RunDumpCommand on a database that RunConvertCommand first builds from the conversion
 * tree. It also checks how RunDumpCommand refuses a path that is no database. Both commands write
 * to string streams, so the tests read their text and exit codes directly and start no process.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/dump_command.h"
#include "lnapi_test_support.h"
#include "writer_test_support.h"

namespace {

// One row: the gtest name suffix, the raw value, and the exact text FormatDumpValue must give for
// it.
struct DumpValueCase {
    const char* name;
    std::string value;
    std::string shown;
};

class DumpValue : public ::testing::TestWithParam<DumpValueCase> {};

TEST_P(DumpValue, IsQuotedAndShortened)
{
    // The expected text includes the surrounding quotes and any shortening suffix, so the whole
    // output must match byte for byte.
    EXPECT_EQ(FormatDumpValue(GetParam().value), GetParam().shown);
}

// Traced from the rows, the limit is 160 characters, not bytes, and the suffix gives the full byte
// count. With 161 x's, 160 are kept and the suffix says 161 bytes. With 159 x's plus two two-byte
// sequences, the value is 161 characters, so the first sequence is kept whole, no sequence is
// split, and the suffix says 163 bytes. Control characters, quotes and backslashes become
// two-character escapes inside the quotes.
INSTANTIATE_TEST_SUITE_P(Rows, DumpValue, ::testing::Values(
    DumpValueCase{"plain", "Memo", "\"Memo\""},
    DumpValueCase{"control_characters_escaped", "a\r\nb\t\"c\\", "\"a\\r\\nb\\t\\\"c\\\\\""},
    DumpValueCase{"at_the_limit", std::string(160, 'x'), "\"" + std::string(160, 'x') + "\""},
    DumpValueCase{"over_the_limit", std::string(161, 'x'), "\"" + std::string(160, 'x') + "\" ... (161 bytes)"},
    DumpValueCase{"cut_between_characters", std::string(159, 'x') + "\xC3\xA9\xC3\xA9",
                  "\"" + std::string(159, 'x') + "\xC3\xA9\" ... (163 bytes)"},
    DumpValueCase{"invalid_utf8_replaced", "a\xFF", "\"a\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DumpCommand, ShowsTitleFoldersDocumentsItemsAndAttachments)
{
    CScratchDir out;
    std::ostringstream convertOut;
    std::ostringstream convertErr;
    // The conversion must succeed first, because FindNewDatabase then picks the database it
    // created under out.Path() for the dump.
    ASSERT_EQ(RunConvertCommand(std::vector<std::string>{ConversionTreePath(), "--new", out.Path()}, convertOut,
                                convertErr),
              0);
    const std::string strDatabase = FindNewDatabase(out.Path());
    std::ostringstream dumpOut;
    std::ostringstream dumpErr;
    ASSERT_EQ(RunDumpCommand(std::vector<std::string>{strDatabase}, dumpOut, dumpErr), 0) << dumpErr.str();
    const std::string strDump = dumpOut.str();
    // Each expected line is searched for on its own, so the order between these lines is not
    // checked here. The whole dump is printed on failure.
    for (const char* pszExpected : {
             "Title: \"MyDatabase\"\n", "Documents: 7\n", "Folders: 5\n",
             "Folder \"tree-conversion\\\\Inbox\": 4 documents\n", "Folder \"tree-conversion\\\\Empty\": 0 documents\n",
             "    Form (text): \"Memo\"\n", "    Subject (text): \"Files for the meeting\"\n",
             "    PostedDate (date-time): 2015-03-04T08:00:00+01:00\n", "    Attachment \"report.pdf\", 272 bytes\n",
             "    Attachment \"attachment-4.png\", 36 bytes\n", "In no folder: 0 documents\n"}) {
        EXPECT_NE(strDump.find(pszExpected), std::string::npos) << pszExpected << "\n" << strDump;
    }
    // an item's attachments sit between its PostedDate and Type items
    const size_t nPosted = strDump.find("PostedDate (date-time): 2015-03-04");
    const size_t nAttachment = strDump.find("Attachment \"report.pdf\"");
    const size_t nType = strDump.find("Type (text)", nAttachment);
    EXPECT_LT(nPosted, nAttachment);
    EXPECT_NE(nType, std::string::npos);
}

TEST(DumpCommand, RefusesWhatIsNoDatabase)
{
    CScratchDir dir;
    WriteFileBytes(dir.Join("text.nsf"), "not a database");
    // A file of non-database bytes and a path that does not exist must each give exit code 1 and
    // name the path on the error stream.
    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{dir.Join("text.nsf")}, std::vector<std::string>{dir.Join("missing.nsf")}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunDumpCommand(vecArgs, out, err), 1);
        EXPECT_NE(err.str().find(vecArgs[0]), std::string::npos) << err.str();
    }
    // The refused file keeps its bytes, so the dump must not have written to it.
    EXPECT_EQ(ReadFileBytes(dir.Join("text.nsf")), "not a database");
    std::ostringstream out;
    std::ostringstream err;
    // An empty argument list is a different failure, with exit code 2.
    EXPECT_EQ(RunDumpCommand(std::vector<std::string>{}, out, err), 2);
}

} // namespace
