#include "mime/eml_file.h"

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

class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "orvane-eml-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    ~CTempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReadEmlFile, ReadsRegularFileAndAppliesLineEnds)
{
    CTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteFile(dir.Path() / "a.eml", std::string("Subject: x\n\nb\0y\n", 16));
    CEmlBuffer buffer;
    std::string strError = "untouched";
    ASSERT_EQ(ReadEmlFile((dir.Path() / "a.eml").string(), buffer, &strError), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.View(), std::string("Subject: x\r\n\r\nb\0y\r\n", 19));
    EXPECT_EQ(buffer.pData[buffer.nLength], '\0');
    EXPECT_EQ(strError, "untouched");
}

TEST(ReadEmlFile, EmptyFileGivesEmptyBuffer)
{
    CTempDir dir;
    WriteFile(dir.Path() / "empty.eml", "");
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile((dir.Path() / "empty.eml").string(), buffer), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.nLength, 0);
    ASSERT_NE(buffer.pData, nullptr);
    EXPECT_EQ(buffer.pData[0], '\0');
}

TEST(ReadEmlFile, WritesNoTempFile)
{
    CTempDir dir;
    WriteFile(dir.Path() / "lf.eml", "Subject: x\n\nbody\n");
    // Every temp folder the process could use points into our own directory.
    const fs::path temp = dir.Path() / "tmp";
    fs::create_directory(temp);
    setenv("TMPDIR", temp.c_str(), 1);
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile((dir.Path() / "lf.eml").string(), buffer), EmlReadStatus::Ok);
    unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST(ReadEmlFile, MissingFileIsNotFound)
{
    CTempDir dir;
    CEmlBuffer buffer;
    std::string strError;
    EXPECT_EQ(ReadEmlFile((dir.Path() / "missing.eml").string(), buffer, &strError),
              EmlReadStatus::NotFound);
    EXPECT_EQ(buffer.pData, nullptr);
    EXPECT_EQ(strError, "no such file");
}

TEST(ReadEmlFile, DirectoryIsRefused)
{
    CTempDir dir;
    fs::create_directory(dir.Path() / "y.eml");
    CEmlBuffer buffer;
    std::string strError;
    EXPECT_EQ(ReadEmlFile((dir.Path() / "y.eml").string(), buffer, &strError),
              EmlReadStatus::IsDirectory);
    EXPECT_EQ(strError, "is a directory");
}

// A FIFO without a writer would block a plain open() or read(): the reader must come
// back at once and refuse it. (A hang here shows as the test's timeout.)
TEST(ReadEmlFile, FifoIsRefusedWithoutBlocking)
{
    CTempDir dir;
    const fs::path fifo = dir.Path() / "x.eml";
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
    CTempDir dir;
    WriteFile(dir.Path() / "real.eml", "A: b\r\n\r\n");
    fs::create_symlink(dir.Path() / "real.eml", dir.Path() / "link.eml");
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile((dir.Path() / "link.eml").string(), buffer), EmlReadStatus::Ok);
    EXPECT_EQ(buffer.View(), "A: b\r\n\r\n");
}

TEST(ReadEmlFile, UnreadableFileIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    CTempDir dir;
    WriteFile(dir.Path() / "locked.eml", "A: b\r\n\r\n");
    fs::permissions(dir.Path() / "locked.eml", fs::perms::none);
    CEmlBuffer buffer;
    std::string strError;
    EXPECT_EQ(ReadEmlFile((dir.Path() / "locked.eml").string(), buffer, &strError),
              EmlReadStatus::Unreadable);
    EXPECT_FALSE(strError.empty());
}

} // namespace
