/*
 * Tests CAttachmentTempDir and CAttachmentTempFile against a TMPDIR that the fixture points at a
 * fresh mkdtemp folder for each test. The cases cover the folder's name and modes, file numbering
 * that passes over any name already taken, and deletion by a file's handle, by Remove and by
 * destructors. They also check that removal never follows symlinks, that failures name the path,
 * and that folders left by killed runs are removed. The helpers use lstat, so a symlink is seen as
 * itself, not as its target.
 */
#include "notes/attachment_temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// lstat counts a symlink, even a dangling one, as existing.
bool Exists(const std::string& strPath)
{
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0;
}

// On failure, the test fails and the returned mode is 0.
mode_t ModeOf(const std::string& strPath)
{
    struct stat st {};
    EXPECT_EQ(lstat(strPath.c_str(), &st), 0) << strPath;
    return st.st_mode;
}

// Reads the whole file. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file. The temporary stream is flushed and closed at the end of the
// statement.
void WriteFileAt(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream(strPath, std::ios::binary) << strBytes;
}

// Points TMPDIR at a folder of the test's own for the test's length.
class AttachmentTempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, through data(), and makes the folder with mode
        // 0700.
        std::string strTemplate = ::testing::TempDir() + "orvane-tempdir-test-XXXXXX";
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_strBase = strTemplate;
        // The old TMPDIR, and whether it was set at all, is saved so TearDown can restore it or
        // unset it.
        const char* pszOld = std::getenv("TMPDIR");
        m_bHadTmpDir = pszOld != nullptr;
        if (m_bHadTmpDir)
            m_strOldTmpDir = pszOld;
        setenv("TMPDIR", m_strBase.c_str(), 1);
    }

    void TearDown() override
    {
        if (m_bHadTmpDir)
            setenv("TMPDIR", m_strOldTmpDir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        // Only the two plain files that tests place in the base, then the base itself. rmdir fails
        // if anything else is still there.
        for (const char* pszName : {"outside.txt", "victim.txt"})
            unlink((m_strBase + "/" + pszName).c_str());
        rmdir(m_strBase.c_str());
    }

    std::string m_strBase;
    std::string m_strOldTmpDir;
    bool m_bHadTmpDir = false;
};

TEST_F(AttachmentTempDirTest, CreatesAPrivateFolderUnderTmpDir)
{
    std::string strPath;
    {
        CAttachmentTempDir dir;
        EXPECT_FALSE(dir.IsCreated());
        std::string strError;
        ASSERT_TRUE(dir.Create(strError)) << strError;
        strPath = dir.GetPath();
        // rfind at position 0 is a prefix test: the folder sits directly under TMPDIR with the
        // orvane-attachments- prefix.
        EXPECT_EQ(strPath.rfind(m_strBase + "/orvane-attachments-", 0), 0u) << strPath;
        EXPECT_TRUE(S_ISDIR(ModeOf(strPath)));
        // Masking with 07777 drops the file-type bits, leaving only the permissions.
        EXPECT_EQ(ModeOf(strPath) & 07777, 0700u);
    }
    // The destructor removed the folder.
    EXPECT_FALSE(Exists(strPath));
}

TEST_F(AttachmentTempDirTest, TwoFilesWithTheSameBytesAreBothKept)
{
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    std::optional<CAttachmentTempFile> first = dir.WriteFile("same bytes", strError);
    std::optional<CAttachmentTempFile> second = dir.WriteFile("same bytes", strError);
    ASSERT_TRUE(first && second) << strError;
    EXPECT_NE(first->GetPath(), second->GetPath());
    EXPECT_EQ(first->GetPath().rfind(dir.GetPath() + "/", 0), 0u);
    EXPECT_EQ(ReadFile(first->GetPath()), "same bytes");
    EXPECT_EQ(ReadFile(second->GetPath()), "same bytes");
    // "same bytes" is 10 bytes. Equal contents still get two names, and each file has mode 0600.
    EXPECT_EQ(first->GetSize(), 10);
    EXPECT_EQ(ModeOf(first->GetPath()) & 07777, 0600u);
}

TEST_F(AttachmentTempDirTest, KeepsEveryByte)
{
    std::string strBytes;
    // 3 * 65536 + 7 is 196615 bytes, not a multiple of 65536. i * 31 % 256 cycles through all 256
    // byte values.
    for (int i = 0; i < 3 * 65536 + 7; ++i)
        strBytes += static_cast<char>(i * 31 % 256);
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    std::optional<CAttachmentTempFile> file = dir.WriteFile(strBytes, strError);
    ASSERT_TRUE(file) << strError;
    EXPECT_EQ(ReadFile(file->GetPath()), strBytes);
    // Empty contents still make a file, of size 0.
    std::optional<CAttachmentTempFile> empty = dir.WriteFile("", strError);
    ASSERT_TRUE(empty) << strError;
    EXPECT_TRUE(Exists(empty->GetPath()));
    EXPECT_EQ(empty->GetSize(), 0);
}

TEST_F(AttachmentTempDirTest, AFileIsDeletedRightAfterUseOrWhenItsHandleGoes)
{
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    std::string strKept;
    {
        std::optional<CAttachmentTempFile> file = dir.WriteFile("x", strError);
        ASSERT_TRUE(file) << strError;
        const std::string strPath = file->GetPath();
        EXPECT_TRUE(file->Delete());
        EXPECT_FALSE(Exists(strPath));
        EXPECT_TRUE(file->GetPath().empty());
        // Delete clears the path, so a second Delete finds nothing and still returns true.
        EXPECT_TRUE(file->Delete());

        std::optional<CAttachmentTempFile> other = dir.WriteFile("y", strError);
        ASSERT_TRUE(other) << strError;
        strKept = other->GetPath();
        // Moving hands the file over without deleting it. At the end of the block, the new owner's
        // destructor deletes it.
        CAttachmentTempFile moved = std::move(*other);
        EXPECT_TRUE(Exists(strKept));
    }
    EXPECT_FALSE(Exists(strKept));
}

TEST_F(AttachmentTempDirTest, ATakenNameIsPassedOverWithoutTouchingIt)
{
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    // Something at the next name: a symlink to a file outside, then a plain file.
    WriteFileAt(m_strBase + "/victim.txt", "precious");
    ASSERT_EQ(symlink((m_strBase + "/victim.txt").c_str(), (dir.GetPath() + "/1").c_str()), 0);
    WriteFileAt(dir.GetPath() + "/2", "planted");
    std::optional<CAttachmentTempFile> file = dir.WriteFile("attachment", strError);
    ASSERT_TRUE(file) << strError;
    EXPECT_EQ(file->GetPath(), dir.GetPath() + "/3");
    EXPECT_EQ(ReadFile(m_strBase + "/victim.txt"), "precious");
    EXPECT_EQ(ReadFile(dir.GetPath() + "/2"), "planted");
    EXPECT_EQ(ReadFile(file->GetPath()), "attachment");
}

TEST_F(AttachmentTempDirTest, RemovingNeverFollowsLinks)
{
    WriteFileAt(m_strBase + "/victim.txt", "precious");
    std::string strPath;
    {
        CAttachmentTempDir dir;
        std::string strError;
        ASSERT_TRUE(dir.Create(strError)) << strError;
        strPath = dir.GetPath();
        std::optional<CAttachmentTempFile> file = dir.WriteFile("left over", strError);
        ASSERT_TRUE(file) << strError;
        ASSERT_EQ(symlink((m_strBase + "/victim.txt").c_str(), (strPath + "/link").c_str()), 0);
        ASSERT_EQ(symlink(m_strBase.c_str(), (strPath + "/dirlink").c_str()), 0);
        ASSERT_EQ(mkdir((strPath + "/empty").c_str(), 0700), 0);
        // Remove deletes the file, both symlinks themselves, and the empty subfolder. The victim
        // file and the base folder survive, which the last two checks confirm.
        EXPECT_TRUE(dir.Remove());
        EXPECT_FALSE(dir.IsCreated());
        EXPECT_FALSE(Exists(strPath));
        // The handle of a file whose folder is gone finds nothing left to delete.
        EXPECT_TRUE(file->Delete());
    }
    EXPECT_EQ(ReadFile(m_strBase + "/victim.txt"), "precious");
    EXPECT_TRUE(Exists(m_strBase));
}

TEST_F(AttachmentTempDirTest, ALinkPlantedAtAFilesNameIsRemovedNotFollowed)
{
    WriteFileAt(m_strBase + "/victim.txt", "precious");
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    std::optional<CAttachmentTempFile> file = dir.WriteFile("x", strError);
    ASSERT_TRUE(file) << strError;
    const std::string strPath = file->GetPath();
    ASSERT_EQ(unlink(strPath.c_str()), 0);
    ASSERT_EQ(symlink((m_strBase + "/victim.txt").c_str(), strPath.c_str()), 0);
    // The file was replaced by a link. Delete unlinks the link and leaves its target alone.
    EXPECT_TRUE(file->Delete());
    EXPECT_FALSE(Exists(strPath));
    EXPECT_EQ(ReadFile(m_strBase + "/victim.txt"), "precious");
}

TEST_F(AttachmentTempDirTest, ARelativeTmpDirIsNotUsed)
{
    setenv("TMPDIR", "relative/place", 1);
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    // A relative TMPDIR is ignored in favour of /tmp. The destructor removes that folder too.
    EXPECT_EQ(dir.GetPath().rfind("/tmp/orvane-attachments-", 0), 0u) << dir.GetPath();
}

TEST_F(AttachmentTempDirTest, FailuresSayWhatAndWhere)
{
    const std::string strMissing = m_strBase + "/does-not-exist";
    setenv("TMPDIR", strMissing.c_str(), 1);
    CAttachmentTempDir dir;
    std::string strError;
    EXPECT_FALSE(dir.Create(strError));
    EXPECT_FALSE(dir.IsCreated());
    EXPECT_NE(strError.find(strMissing), std::string::npos) << strError;

    // WriteFile after a failed Create also fails, and says why.
    strError.clear();
    EXPECT_FALSE(dir.WriteFile("x", strError).has_value());
    EXPECT_FALSE(strError.empty());
}

TEST_F(AttachmentTempDirTest, AFolderThatVanishedGivesAnErrorNotACrash)
{
    CAttachmentTempDir dir;
    std::string strError;
    ASSERT_TRUE(dir.Create(strError)) << strError;
    ASSERT_EQ(rmdir(dir.GetPath().c_str()), 0);
    EXPECT_FALSE(dir.WriteFile("x", strError).has_value());
    EXPECT_NE(strError.find(dir.GetPath()), std::string::npos) << strError;
    // Remove still returns true when the folder is already gone.
    EXPECT_TRUE(dir.Remove());
}

// A run killed before it removed its folder leaves it behind; the next run removes
// such folders, and only those: ours, real folders, private, no longer in use.
TEST_F(AttachmentTempDirTest, FoldersLeftByAKilledRunAreRemovedByTheNextOne)
{
    // Sets up decoys beside a truly dead folder (private, holding a file and a link out): a 0755
    // folder, a symlink to a real folder, and a folder owned by uid 65534, which is only possible
    // when running as root.
    WriteFileAt(m_strBase + "/victim.txt", "precious");
    const std::string strDead = m_strBase + "/orvane-attachments-dead";
    ASSERT_EQ(mkdir(strDead.c_str(), 0700), 0);
    WriteFileAt(strDead + "/1", "left over");
    ASSERT_EQ(symlink((m_strBase + "/victim.txt").c_str(), (strDead + "/link").c_str()), 0);
    const std::string strOpen = m_strBase + "/orvane-attachments-open";
    ASSERT_EQ(mkdir(strOpen.c_str(), 0700), 0);
    ASSERT_EQ(chmod(strOpen.c_str(), 0755), 0);
    const std::string strTarget = m_strBase + "/target";
    ASSERT_EQ(mkdir(strTarget.c_str(), 0700), 0);
    WriteFileAt(strTarget + "/kept", "kept");
    const std::string strLink = m_strBase + "/orvane-attachments-link";
    ASSERT_EQ(symlink(strTarget.c_str(), strLink.c_str()), 0);
    const std::string strOthers = m_strBase + "/orvane-attachments-others";
    ASSERT_EQ(mkdir(strOthers.c_str(), 0700), 0);
    const bool bOthersOwned = geteuid() == 0 && chown(strOthers.c_str(), 65534, 65534) == 0;

    // live's Create removes the dead folder. next's Create must then keep live's folder, which is
    // in use, and keep every decoy.
    CAttachmentTempDir live;
    std::string strError;
    ASSERT_TRUE(live.Create(strError)) << strError;
    EXPECT_FALSE(Exists(strDead)) << "its run was killed: nothing holds it";
    CAttachmentTempDir next;
    ASSERT_TRUE(next.Create(strError)) << strError;
    EXPECT_TRUE(Exists(live.GetPath())) << "a run that still lives keeps its folder";
    EXPECT_TRUE(Exists(strOpen));
    EXPECT_TRUE(Exists(strLink));
    EXPECT_EQ(ReadFile(strTarget + "/kept"), "kept");
    EXPECT_EQ(ReadFile(m_strBase + "/victim.txt"), "precious");
    if (bOthersOwned) {
        EXPECT_TRUE(Exists(strOthers)) << "another user's folder";
    }

    // Removes the kept file before its folder, so remove() finds that folder empty. live's and
    // next's folders go with their destructors, before TearDown's rmdir of the base.
    for (const std::string& strPath : {strOpen, strOthers, strTarget + "/kept", strTarget})
        (void)remove(strPath.c_str());
    unlink(strLink.c_str());
}

}  // namespace
