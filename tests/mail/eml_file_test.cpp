#include "mail/eml_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct LineEndCase {
    const char* name;
    std::string in;
    std::string out;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class EmlLineEnds : public ::testing::TestWithParam<LineEndCase> {};

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_P(EmlLineEnds, GiveBufferAndLength)
{
    CEmlBuffer buffer;
    ASSERT_EQ(MakeEmlBuffer(GetParam().in, buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.View(), GetParam().out);
    EXPECT_EQ(buffer.Data[buffer.Length], '\0');
}

// The rule as written: CR LF before the first NUL keeps the bytes; else a CR goes
// before every LF that does not follow one.
std::string ApplyRuleSlowly(const std::string& in)
{
    const std::size_t nCrLf = in.find("\r\n");
    if (nCrLf != std::string::npos && in.find('\0') > nCrLf)
        return in;
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += in[i];
    }
    return out;
}

// Random texts of the bytes that matter, made in memory and read into a buffer that
// has room (the CRs then go in place) or not.
TEST(EmlLineEnds, MatchTheRuleOnRandomTexts)
{
    CTempFolder dir;
    std::mt19937 random(7);
    const char bytes[] = {'\r', '\n', '\n', '\0', 'a'};
    CEmlBuffer reused;
    for (int nCase = 0; nCase < 2000; ++nCase) {
        std::string in(random() % 40, 'a');
        for (char& c : in)
            c = bytes[random() % sizeof(bytes)];
        const std::string expected = ApplyRuleSlowly(in);
        CEmlBuffer made;
        ASSERT_EQ(MakeEmlBuffer(in, made), EReadFileStatus::Ok);
        ASSERT_EQ(made.View(), expected) << "case " << nCase;
        WriteFile(dir.PathOf("m.eml"), in);
        ASSERT_EQ(ReadEmlFile(dir.PathOf("m.eml"), reused), EReadFileStatus::Ok);
        ASSERT_EQ(reused.View(), expected) << "case " << nCase;
        ASSERT_EQ(reused.Data[reused.Length], '\0');
    }
}

// Read into the memory of an earlier, larger message, the CRs are inserted in place.
TEST_P(EmlLineEnds, AreTheSameReadIntoAReusedBuffer)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("large.eml"), std::string(64, 'x'));
    WriteFile(dir.PathOf("m.eml"), GetParam().in);
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(dir.PathOf("large.eml"), buffer), EReadFileStatus::Ok);
    const char* pMemory = buffer.Data.get();
    ASSERT_EQ(ReadEmlFile(dir.PathOf("m.eml"), buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.Data.get(), pMemory);
    EXPECT_EQ(buffer.View(), GetParam().out);
    EXPECT_EQ(buffer.Data[buffer.Length], '\0');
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

TEST(ReadEmlFile, ReadsRegularFileAndAppliesLineEnds)
{
    CTempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteFile(dir.PathOf("a.eml"), std::string("Subject: x\n\nb\0y\n", 16));
    CEmlBuffer buffer;
    std::string strError = "untouched";
    ASSERT_EQ(ReadEmlFile(dir.PathOf("a.eml"), buffer, &strError), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.View(), std::string("Subject: x\r\n\r\nb\0y\r\n", 19));
    EXPECT_EQ(buffer.Data[buffer.Length], '\0');
    EXPECT_EQ(strError, "untouched");
}

// One buffer read into again and again: it grows when a message needs more room, the
// rewritten line ends included, and keeps its memory when a file cannot be read.
TEST(ReadEmlFile, ReusesTheBuffersMemory)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("crlf.eml"), "Subject: a\r\n\r\nbody\r\n");      // 22 bytes
    WriteFile(dir.PathOf("lf.eml"), "Subject: bb\n\nline\nline\nline\n");  // 29 bytes, 5 CRs to insert
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(dir.PathOf("crlf.eml"), buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.View(), "Subject: a\r\n\r\nbody\r\n");
    ASSERT_EQ(ReadEmlFile(dir.PathOf("lf.eml"), buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.View(), "Subject: bb\r\n\r\nline\r\nline\r\nline\r\n");
    EXPECT_EQ(buffer.Data[buffer.Length], '\0');
    EXPECT_GE(buffer.Capacity, buffer.Length + 1);

    const char* pMemory = buffer.Data.get();
    std::string strError;
    EXPECT_EQ(ReadEmlFile(dir.PathOf("missing.eml"), buffer, &strError), EReadFileStatus::NotFound);
    EXPECT_EQ(strError, "no such file");
    EXPECT_EQ(buffer.Length, 0);
    EXPECT_EQ(buffer.Data.get(), pMemory);
    ASSERT_EQ(ReadEmlFile(dir.PathOf("crlf.eml"), buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.Data.get(), pMemory);
    EXPECT_EQ(buffer.View(), "Subject: a\r\n\r\nbody\r\n");
}

TEST(ReadEmlFile, OnlyALargeBuffersMemoryIsReleased)
{
    CEmlBuffer buffer;
    ASSERT_EQ(MakeEmlBuffer("Subject: x\r\n\r\nbody\r\n", buffer), EReadFileStatus::Ok);
    ReleaseLargeEmlBuffer(buffer, buffer.Capacity);
    EXPECT_EQ(buffer.View(), "Subject: x\r\n\r\nbody\r\n");
    ReleaseLargeEmlBuffer(buffer, buffer.Capacity - 1);
    EXPECT_EQ(buffer.Data, nullptr);
    EXPECT_EQ(buffer.Capacity, 0);
    EXPECT_EQ(buffer.Length, 0);
}

TEST(ReadEmlFile, EmptyFileGivesEmptyBuffer)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("empty.eml"), "");
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(dir.PathOf("empty.eml"), buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.Length, 0);
    ASSERT_NE(buffer.Data, nullptr);
    EXPECT_EQ(buffer.Data[0], '\0');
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
    const EReadFileStatus status = ReadEmlFile(dir.PathOf("lf.eml"), buffer);
    if (strOldTmpDir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", strOldTmpDir.c_str(), 1);
    ASSERT_EQ(status, EReadFileStatus::Ok);
    EXPECT_EQ(buffer.View(), "Subject: x\r\n\r\nbody\r\n");
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> specs;  // CTempFolder::Add specs
    std::string path;                // relative to the folder, or absolute
    bool locked;                     // mode 000, read without the capabilities of root
    EReadFileStatus status;
    const char* error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ReadEmlFileRefuses : public ::testing::TestWithParam<RefusalCase> {};

// Each is refused with an empty buffer and a reason for the message that names the
// file. A FIFO without a writer would block a plain open() or read(): the reader must
// come back at once (a hang shows as the test's timeout).
TEST_P(ReadEmlFileRefuses, WithStatusAndReason)
{
    const RefusalCase& c = GetParam();
    CTempFolder dir;
    dir.AddAll(c.specs);
    if (c.locked)
        dir.MakeUnreadable(c.path);
    const std::string strPath = c.path.starts_with('/') ? c.path : dir.PathOf(c.path);
    CEmlBuffer buffer;
    std::string strError;
    EReadFileStatus status = EReadFileStatus::Ok;
    (void)RunWithFilePermissions([&] {
        status = ReadEmlFile(strPath, buffer, &strError);
        return true;
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(buffer.Data, nullptr);
    EXPECT_EQ(strError, c.error);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadEmlFileRefuses, ::testing::Values(
    RefusalCase{"missing", {}, "missing.eml", false, EReadFileStatus::NotFound, "no such file"},
    RefusalCase{"directory", {"y.eml/"}, "y.eml", false, EReadFileStatus::IsDirectory, "is a directory"},
    RefusalCase{"fifo", {"x.eml|"}, "x.eml", false, EReadFileStatus::NotRegularFile, "not a regular file"},
    RefusalCase{"device", {}, "/dev/zero", false, EReadFileStatus::NotRegularFile, "not a regular file"},
    RefusalCase{"unreadable", {"locked.eml"}, "locked.eml", true, EReadFileStatus::Unreadable, "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadEmlFile, SymlinkToRegularFileIsRead)
{
    CTempFolder dir;
    WriteFile(dir.PathOf("real.eml"), "A: b\r\n\r\n");
    fs::create_symlink(dir.PathOf("real.eml"), dir.PathOf("link.eml"));
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(dir.PathOf("link.eml"), buffer), EReadFileStatus::Ok);
    EXPECT_EQ(buffer.View(), "A: b\r\n\r\n");
}

} // namespace
