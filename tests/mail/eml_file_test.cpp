#include "mail/eml_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct LineEndCase {
    const char* name;
    std::string in;
    std::string out;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class EmlLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(EmlLineEnds, GiveBufferAndLength)
{
    CEmlBuffer buffer;
    ASSERT_EQ(MakeEmlBuffer(GetParam().in, buffer), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.View(), GetParam().out);
    EXPECT_EQ(buffer.pData[buffer.nLength], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EmlLineEnds,
    ::testing::Values(
        LineEndCase{"bare_lf_rewritten", "A: b\n\nbody\n", "A: b\r\n\r\nbody\r\n"},
        LineEndCase{"crlf_present_kept_even_with_bare_lf", "A: b\r\nC: d\n\nx\n",
                    "A: b\r\nC: d\n\nx\n"},
        LineEndCase{"leading_lf_gets_cr", "\nA: b\n", "\r\nA: b\r\n"},
        LineEndCase{"lone_cr_kept", "A: b\r\rx\n", "A: b\r\rx\r\n"},
        LineEndCase{"nul_before_first_crlf_rewrites_all",
                    std::string("A\0\nB\r\nC\n", 8), std::string("A\0\r\nB\r\nC\r\n", 10)},
        LineEndCase{"cr_before_nul_lf_after_is_no_pair", std::string("A\r\0\nB\n", 6),
                    std::string("A\r\0\r\nB\r\n", 8)},
        LineEndCase{"no_line_end_at_all", "just text", "just text"},
        LineEndCase{"empty", "", ""},
        LineEndCase{"crlf_at_the_very_end", "A: b\nC\r\n", "A: b\nC\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReadEmlFile, ReadsRegularFileAndAppliesLineEnds)
{
    CTempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteFile(dir.PathOf("a.eml"), std::string("Subject: x\n\nb\0y\n", 16));
    CEmlBuffer buffer;
    std::string strError = "untouched";
    ASSERT_EQ(ReadEmlFile(dir.PathOf("a.eml"), buffer, &strError), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.View(), std::string("Subject: x\r\n\r\nb\0y\r\n", 19));
    EXPECT_EQ(buffer.pData[buffer.nLength], '\0');
    EXPECT_EQ(strError, "untouched");
}

TEST(ReadEmlFile, EmptyFileGivesEmptyBuffer)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("empty.eml"), "");
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(dir.PathOf("empty.eml"), buffer), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.nLength, 0);
    ASSERT_NE(buffer.pData, nullptr);
    EXPECT_EQ(buffer.pData[0], '\0');
}

// The line ends are rewritten in memory: with TMPDIR a plain file, under which no temp
// file can be made (not even by root), the bare LFs still become CR LF.
TEST(ReadEmlFile, RewritesLineEndsWithoutTempFile)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("lf.eml"), "Subject: x\n\nbody\n");
    WriteFile(dir.PathOf("tmp"), "not a folder");
    const std::string strOldTmpDir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", dir.PathOf("tmp").c_str(), 1);
    CEmlBuffer buffer;
    const EmlReadStatus status = ReadEmlFile(dir.PathOf("lf.eml"), buffer);
    if (strOldTmpDir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", strOldTmpDir.c_str(), 1);
    ASSERT_EQ(status, EmlReadStatus::Ok);
    EXPECT_EQ(buffer.View(), "Subject: x\r\n\r\nbody\r\n");
}

TEST(ReadEmlFile, MissingFileIsNotFound)
{
    CTempFolder dir;
    CEmlBuffer buffer;
    std::string strError;
    EXPECT_EQ(ReadEmlFile(dir.PathOf("missing.eml"), buffer, &strError),
              EmlReadStatus::NotFound);
    EXPECT_EQ(buffer.pData, nullptr);
    EXPECT_EQ(strError, "no such file");
}

TEST(ReadEmlFile, DirectoryIsRefused)
{
    CTempFolder dir;
    fs::create_directory(dir.PathOf("y.eml"));
    CEmlBuffer buffer;
    std::string strError;
    EXPECT_EQ(ReadEmlFile(dir.PathOf("y.eml"), buffer, &strError),
              EmlReadStatus::IsDirectory);
    EXPECT_EQ(strError, "is a directory");
}

// A FIFO without a writer would block a plain open() or read(): the reader must come
// back at once and refuse it. (A hang here shows as the test's timeout.)
TEST(ReadEmlFile, FifoIsRefusedWithoutBlocking)
{
    CTempFolder dir;
    const fs::path fifo = dir.PathOf("x.eml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CEmlBuffer buffer;
    std::string strError;
    EXPECT_EQ(ReadEmlFile(fifo.string(), buffer, &strError), EmlReadStatus::NotRegularFile);
    EXPECT_EQ(strError, "not a regular file");
}

TEST(ReadEmlFile, DeviceIsRefused)
{
    CEmlBuffer buffer;
    EXPECT_EQ(ReadEmlFile("/dev/zero", buffer), EmlReadStatus::NotRegularFile);
}

TEST(ReadEmlFile, SymlinkToRegularFileIsRead)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("real.eml"), "A: b\r\n\r\n");
    fs::create_symlink(dir.PathOf("real.eml"), dir.PathOf("link.eml"));
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(dir.PathOf("link.eml"), buffer), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.View(), "A: b\r\n\r\n");
}

TEST(ReadEmlFile, UnreadableFileIsReported)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("locked.eml"), "A: b\r\n\r\n");
    dir.MakeUnreadable("locked.eml");
    EmlReadStatus status = EmlReadStatus::Ok;
    std::string strError;
    // Without the capabilities that let root read anything.
    (void)RunWithFilePermissions([&] {
        CEmlBuffer buffer;
        status = ReadEmlFile(dir.PathOf("locked.eml"), buffer, &strError);
        return true;
    });
    EXPECT_EQ(status, EmlReadStatus::Unreadable);
    EXPECT_EQ(strError, "Permission denied");
}

} // namespace
