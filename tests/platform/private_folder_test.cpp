/*
 * Checks the private-folder functions against real trees that CTempFolder builds on disk: opening
 * or making a folder only its owner may use, checking a descriptor's mode, making uniquely named
 * folders, and clearing or removing trees. Every case puts a symbolic link or a locked sub-folder
 * where the code under test might follow or skip it. Afterwards each case reads the result back
 * from disk through ModeOf and NamesIn. Those helpers never follow a link, so a wrongly followed
 * link shows up as a changed mode or a missing name outside the folder under test.
 */
#include "platform/private_folder.h"

#include "platform/directory_handle.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& strPath)
{
    struct stat info {};
    // lstat reports the link itself rather than its target, and the 07777 mask keeps the
    // permission and special bits but drops the file type. A path that cannot be stat'ed gives 0,
    // which never equals a mode the tests expect.
    return ::lstat(strPath.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::vector<std::string> NamesIn(const std::string& strPath)
{
    std::vector<std::string> vecNames;
    CDirectoryHandle folder = CDirectoryHandle::Open(strPath);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros only compile in functions
    // returning void. Sorting makes the result independent of the order the directory is read in.
    EXPECT_TRUE(folder.IsValid()) << strPath;
    EXPECT_TRUE(folder.ReadNames(vecNames));
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

// One row of the parameterised open test: the tree to build, an optional mode for "w", and whether
// a valid descriptor is expected.
struct OpenCase {
    const char* name;
    std::vector<std::string> vecSpecs;  // CTempFolder::Add specs; "w" is opened
    mode_t nModeBefore;                 // given to "w" before, when not 0
    bool bOpened;
};

// Lets GoogleTest name a failing row by its name field instead of dumping the struct's bytes.
void PrintTo(const OpenCase& c, std::ostream* pOut) { *pOut << c.name; }

class OpenPrivateFolderOf : public ::testing::TestWithParam<OpenCase> {};

// Whatever is found, a folder that is handed out is a real one open to its owner only,
// and a link is never followed: the folder it points to keeps its mode.
TEST_P(OpenPrivateFolderOf, GivesOnlyARealFolderOfMode0700)
{
    CTempFolder folder;
    folder.AddAll(GetParam().vecSpecs);
    // "elsewhere" exists in every row, even where nothing links to it, so the last check always
    // has a folder to inspect. Its explicit 0755 mode, set independently of umask, would turn into
    // 0700 if a link to it were followed and tightened.
    folder.Add("elsewhere/");
    ASSERT_EQ(::chmod(folder.PathOf("elsewhere").c_str(), 0755), 0);
    // A mode of 0 means "w" keeps whatever mode Add gave it, or does not exist at all.
    if (GetParam().nModeBefore != 0) {
        ASSERT_EQ(::chmod(folder.PathOf("w").c_str(), GetParam().nModeBefore), 0);
    }

    const CFileDescriptor opened = OpenPrivateFolder(folder.PathOf("w"));
    EXPECT_EQ(opened.IsValid(), GetParam().bOpened);
    if (GetParam().bOpened) {
        EXPECT_TRUE(IsPrivateFolder(opened.Get()));
        // For the 0777 row this shows the existing folder is tightened in place rather than
        // refused.
        EXPECT_EQ(ModeOf(folder.PathOf("w")), 0700);
    }
    EXPECT_EQ(ModeOf(folder.PathOf("elsewhere")), 0755);
}

// The rows cover a missing path (created), a 0700 folder (taken), a 0777 folder (tightened), and
// three refusals: a link to a folder, a dangling link and a regular file.
INSTANTIATE_TEST_SUITE_P(Rows, OpenPrivateFolderOf, ::testing::Values(
    OpenCase{"missing_is_made", {}, 0, true},
    OpenCase{"private_is_taken", {"w/"}, 0700, true},
    OpenCase{"open_to_others_is_tightened", {"w/"}, 0777, true},
    OpenCase{"link_to_folder_refused", {"w -> elsewhere"}, 0, false},
    OpenCase{"dangling_link_refused", {"w -> nowhere"}, 0, false},
    OpenCase{"file_refused", {"w"}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFolder, TellsAFolderOpenToOthers)
{
    CTempFolder folder;
    folder.Add("w/");
    // The descriptor is opened before the mode changes, so IsPrivateFolder has to read the current
    // mode through the descriptor. Group read and execute in 0750 are enough to make the folder
    // not private.
    const CFileDescriptor opened(::open(folder.PathOf("w").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::chmod(folder.PathOf("w").c_str(), 0750), 0);
    EXPECT_FALSE(IsPrivateFolder(opened.Get()));
    ASSERT_EQ(::chmod(folder.PathOf("w").c_str(), 0700), 0);
    EXPECT_TRUE(IsPrivateFolder(opened.Get()));
}

TEST(PrivateFolder, MakesNewFoldersOfUniqueNames)
{
    const CTempFolder folder;
    const std::string strPrefix = folder.PathOf("work.");
    const std::string strFirst = MakeUniquePrivateFolder(strPrefix);
    const std::string strSecond = MakeUniquePrivateFolder(strPrefix);
    ASSERT_FALSE(strFirst.empty());
    ASSERT_FALSE(strSecond.empty());
    EXPECT_NE(strFirst, strSecond);
    // Each returned path starts with the prefix exactly as given. Two calls with the same prefix
    // must still give different paths.
    EXPECT_EQ(strFirst.substr(0, strPrefix.size()), strPrefix);
    EXPECT_EQ(ModeOf(strFirst), S_IRWXU);
    // A prefix whose parent folder does not exist gives an empty string instead of a path.
    EXPECT_TRUE(MakeUniquePrivateFolder(folder.PathOf("missing/work.")).empty());
}

// Links out of the folder (to a folder, to a file) go as names; what they lead to
// stays, and so does the folder being cleared.
TEST(PrivateFolder, ClearsWithoutFollowingALinkOutOfIt)
{
    CTempFolder folder;
    // The tree mixes nested files, a FIFO ("c|"), an empty folder, and three links: one to a
    // folder outside, one to a file outside and one dangling. All of them must go while "outside"
    // keeps both of its entries.
    folder.AddAll({"outside/keep.eml", "outside/inner/keep.eml", "w/a.eml", "w/deep/deeper/b.eml", "w/deep/c|",
                   "w/empty/", "w/to-folder -> ../outside", "w/deep/to-file -> ../../outside/keep.eml",
                   "w/dangling -> nowhere"});
    EXPECT_TRUE(ClearFolder(folder.PathOf("w")));
    EXPECT_TRUE(NamesIn(folder.PathOf("w")).empty());
    EXPECT_EQ(NamesIn(folder.PathOf("outside")), (std::vector<std::string>{"inner", "keep.eml"}));
    EXPECT_EQ(NamesIn(folder.PathOf("outside/inner")), std::vector<std::string>{"keep.eml"});
}

TEST(PrivateFolder, ClearsNothingThroughALinkGivenAsTheFolder)
{
    CTempFolder folder;
    folder.AddAll({"outside/keep.eml", "w -> outside"});
    // The trailing slash matters: "w/" would normally be resolved through the link to "outside".
    // Both spellings must be refused by both functions without touching "outside".
    for (const std::string& strPath : {folder.PathOf("w"), folder.PathOf("w/")}) {
        EXPECT_FALSE(ClearFolder(strPath)) << strPath;
        EXPECT_FALSE(RemoveFolderTree(strPath)) << strPath;
        EXPECT_EQ(NamesIn(folder.PathOf("outside")), std::vector<std::string>{"keep.eml"});
    }
}

TEST(PrivateFolder, RemovesAFolderTree)
{
    CTempFolder folder;
    folder.AddAll({"w/a/b/c.eml", "w/link -> ../x", "x/keep.eml"});
    EXPECT_TRUE(RemoveFolderTree(folder.PathOf("w/")));
    // symlink_status is used so that a leftover dangling link at "w" would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.PathOf("w"))));
    EXPECT_EQ(NamesIn(folder.PathOf("x")), std::vector<std::string>{"keep.eml"});
    EXPECT_TRUE(RemoveFolderTree(folder.PathOf("w"))) << "a folder already gone counts as removed";
}

// Without write permission on a sub-folder its entries stay; the rest is removed and
// the result says that something stayed.
TEST(PrivateFolder, ReportsWhatCouldNotBeCleared)
{
    CTempFolder folder;
    folder.AddAll({"w/a.eml", "w/locked/b.eml"});
    // 0500 leaves read and search but no write on "locked", so its entries can be listed but not
    // unlinked. RunWithFilePermissions keeps a root run from overriding that.
    ASSERT_EQ(::chmod(folder.PathOf("w/locked").c_str(), 0500), 0);
    const bool bCleared = RunWithFilePermissions([&] { return ClearFolder(folder.PathOf("w")); });
    // The mode is restored before any check. CTempFolder's destructor only unlocks paths given to
    // MakeUnreadable, so without this its remove_all could not delete b.eml.
    ASSERT_EQ(::chmod(folder.PathOf("w/locked").c_str(), 0700), 0);
    EXPECT_FALSE(bCleared);
    // "locked" stays because it is not empty, while a.eml next to it is gone.
    EXPECT_EQ(NamesIn(folder.PathOf("w")), std::vector<std::string>{"locked"});
    EXPECT_EQ(NamesIn(folder.PathOf("w/locked")), std::vector<std::string>{"b.eml"});
}

}  // namespace
