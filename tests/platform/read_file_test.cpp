/*
 * Checks how ReadWholeFile reads a file into a CFileBytes buffer. One set of rows covers the
 * refusals: a missing path, a non-directory on the path, a directory, a FIFO, a link when links
 * are not followed, a dangling link and a file over the size limit. Each row also checks the
 * reported status and errno, and that the output stays empty. The plain tests cover exact bytes,
 * trailing spare room, an empty file, following links and a permission refusal. Files are made
 * with CTempFolder and WriteBytes.
 */
#include "platform/read_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

void WriteBytes(const std::string& strPath, const std::string& bytes)
{
    // Binary mode and the sized std::string keep NUL, CR LF and high bytes exactly as given.
    std::ofstream(strPath, std::ios::binary) << bytes;
}

// One refusal row: the tree, the relative path read, the options and the expected status and
// errno.
struct RefusalCase {
    const char* name;
    std::vector<std::string> vecSpecs;  // CTempFolder::Add specs
    const char* szRead;
    bool bFollowLinks;
    int64_t nMaxSize;
    EReadFileStatus eStatus;
    int nErrno;
};

void PrintTo(const RefusalCase& c, std::ostream* pOut) { *pOut << c.name; }

class ReadWholeFileRefuses : public ::testing::TestWithParam<RefusalCase> {};

// Each of these is refused with out left empty, and none of them blocks: a FIFO with
// no writer would hang a reader that opened it for reading without O_NONBLOCK.
TEST_P(ReadWholeFileRefuses, WithStatusAndNothingRead)
{
    CTempFolder folder;
    folder.AddAll(GetParam().vecSpecs);
    CFileBytes out;
    // Length starts non-zero so the test can see a refusal reset it to 0.
    out.Length = 99;
    // Starting at -1 shows the errno out-parameter is written on every path, including with 0
    // where no system call failed.
    int nErrno = -1;
    // The options are the size limit, whether to follow links and the spare bytes wanted; the last
    // test below asks for 2 spare bytes and writes them.
    const CReadFileOptions options{GetParam().nMaxSize, GetParam().bFollowLinks, 1};
    EXPECT_EQ(ReadWholeFile(folder.PathOf(GetParam().szRead), options, out, &nErrno), GetParam().eStatus);
    EXPECT_EQ(nErrno, GetParam().nErrno);
    EXPECT_EQ(out.Data, nullptr);
    EXPECT_EQ(out.Length, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadWholeFileRefuses, ::testing::Values(
    RefusalCase{"missing", {}, "x", true, 100, EReadFileStatus::NotFound, ENOENT},
    RefusalCase{"file_in_place_of_a_folder", {"y"}, "y/x", true, 100, EReadFileStatus::NotFound, ENOTDIR},
    RefusalCase{"directory", {"x/"}, "x", true, 100, EReadFileStatus::IsDirectory, 0},
    RefusalCase{"fifo", {"x|"}, "x", true, 100, EReadFileStatus::NotRegularFile, 0},
    RefusalCase{"link_to_fifo", {"f|", "x -> f"}, "x", true, 100, EReadFileStatus::NotRegularFile, 0},
    RefusalCase{"link_not_followed", {"t.eml", "x -> t.eml"}, "x", false, 100, EReadFileStatus::IsLink, ELOOP},
    RefusalCase{"dangling_link", {"x -> nowhere"}, "x", true, 100, EReadFileStatus::NotFound, ENOENT},
    RefusalCase{"above_limit", {"x"}, "x", true, 10, EReadFileStatus::TooLarge, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadWholeFile, GivesEveryByteWithSpareRoomAfterThem)
{
    const CTempFolder folder;
    const std::string bytes("a\0b\r\n\xff", 6);
    WriteBytes(folder.PathOf("m.eml"), bytes);
    CFileBytes out;
    int nErrno = -1;
    // The limit equals the 6-byte length, so a file exactly at the limit is accepted.
    ASSERT_EQ(ReadWholeFile(folder.PathOf("m.eml"), {6, false, 2}, out, &nErrno), EReadFileStatus::Ok);
    EXPECT_EQ(nErrno, 0);
    EXPECT_EQ(out.View(), bytes);
    // the spare bytes are the caller's to write (a sanitizer build catches a short buffer)
    out.Data[6] = '\0';
    out.Data[7] = '\0';
}

TEST(ReadWholeFile, ReadsAnEmptyFile)
{
    const CTempFolder folder;
    WriteBytes(folder.PathOf("m.eml"), "");
    CFileBytes out;
    // Default options; a zero-byte file is Ok rather than a refusal.
    ASSERT_EQ(ReadWholeFile(folder.PathOf("m.eml"), {}, out), EReadFileStatus::Ok);
    EXPECT_EQ(out.Length, 0);
}

TEST(ReadWholeFile, FollowsALinkOnlyWhenAsked)
{
    CTempFolder folder;
    WriteBytes(folder.PathOf("target"), "the target's bytes");
    folder.Add("link -> target");
    CFileBytes out;
    // The default options follow links. The same out is then reused for the refused call.
    ASSERT_EQ(ReadWholeFile(folder.PathOf("link"), {}, out), EReadFileStatus::Ok);
    EXPECT_EQ(out.View(), "the target's bytes");
    EXPECT_EQ(ReadWholeFile(folder.PathOf("link"), {.FollowLinks = false}, out), EReadFileStatus::IsLink);
}

TEST(ReadWholeFile, ReportsAFileItMayNotRead)
{
    CTempFolder folder;
    WriteBytes(folder.PathOf("m.eml"), "secret");
    // Mode 0 is only a real refusal without root's override capabilities, hence
    // RunWithFilePermissions. EACCES must come through as the errno.
    folder.MakeUnreadable("m.eml");
    CFileBytes out;
    int nErrno = 0;
    const bool bRefused = RunWithFilePermissions([&] {
        return ReadWholeFile(folder.PathOf("m.eml"), {}, out, &nErrno) == EReadFileStatus::Unreadable;
    });
    EXPECT_TRUE(bRefused);
    EXPECT_EQ(nErrno, EACCES);
    EXPECT_EQ(out.Length, 0);
}

}  // namespace
