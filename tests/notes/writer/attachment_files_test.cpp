/*
 * Tests the attachment file helpers. WritePrivateCopy must put a read-only copy inside a private
 * folder, under a name cleared of path steps and control characters. IsExecutableAttachment flags
 * programs by name, declared type or leading bytes, and HasExecuteBits reads mode bits through a
 * descriptor. NumberedFileName builds the names used on a collision. SaveAttachmentAs and
 * SaveAllAttachments are checked for overwriting, links and name collisions, the latter on
 * attachments listed from a parsed multipart message. Parameterized suites give each case as a
 * named row, printed by that name.
 */
#include "notes/attachment_files.h"

#include "mail/mail_record.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, since the
// stream iterator then starts at its end.
std::string ReadText(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Uses lstat so a link reports its own mode, not its target's; the mask keeps the permission,
// setuid, setgid and sticky bits and drops the file type bits.
mode_t ModeOf(const std::string& strPath) {
    struct stat info {};
    // The path goes out with a failure so that a failing row names the file.
    EXPECT_EQ(::lstat(strPath.c_str(), &info), 0) << strPath;
    return info.st_mode & 07777;
}

// One row: name labels the test instance, strName is the attachment name as stored, and strEntry
// is the expected name of the copy inside the private folder.
struct HostileNameCase {
    const char* name;
    std::u16string strName;
    std::string strEntry;  // the file's name in the private folder
};

// gtest prints a failing parameter through this overload, so a row shows its label rather than its
// raw bytes.
void PrintTo(const HostileNameCase& c, std::ostream* pOut) { *pOut << c.name; }

class PrivateCopy : public ::testing::TestWithParam<HostileNameCase> {};

// The private folder "open" does not exist beforehand, so WritePrivateCopy must create it; the
// folder must end with mode 0700 and the copy with 0400.
TEST_P(PrivateCopy, StaysInsideThePrivateFolderReadOnly) {
    CTempFolder temp;
    const std::string strFolder = temp.PathOf("open");
    std::string strError;
    const std::string strPath = WritePrivateCopy(strFolder, GetParam().strName, "stored bytes", strError);
    ASSERT_FALSE(strPath.empty()) << strError;
    // The copy sits directly in the folder under the cleaned name: for "../../etc/passwd" each
    // slash becomes a blank, giving ".. .. etc passwd", and a bare ".." becomes "__".
    EXPECT_EQ(strPath, strFolder + "/" + GetParam().strEntry);
    EXPECT_EQ(ReadText(strPath), "stored bytes");
    EXPECT_EQ(ModeOf(strPath), 0400u);
    EXPECT_EQ(ModeOf(strFolder), 0700u);
    // nothing else anywhere: the temp folder holds the private folder only, which holds the copy only
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(strFolder), {}), 1);
}

// The nul_inside row passes a length of 7 so the string keeps its embedded NUL and what follows
// it, and the empty name falls back to "attachment". Byte literals are split after an escape where
// the next letter is a hex digit, so it is not read into the escape. The lambda names each
// generated test after its row, which gtest requires to be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PrivateCopy, ::testing::Values(
    HostileNameCase{"plain", u"report.pdf", "report.pdf"},
    HostileNameCase{"parent_steps_and_separators", u"../../etc/passwd", ".. .. etc passwd"},
    HostileNameCase{"dot_dot_alone", u"..", "__"},
    HostileNameCase{"absolute_path", u"/tmp/x.sh", " tmp x.sh"},
    HostileNameCase{"control_characters", u"a\u0001b\nc\u001B.txt", "a\xE2\x90\x81" "b c\xE2\x90\x9B.txt"},
    HostileNameCase{"nul_inside", std::u16string(u"x\0y.txt", 7), "x\xE2\x90\x80y.txt"},
    HostileNameCase{"empty", u"", "attachment"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link named a.txt points outside the folder. The writer must neither follow nor replace it, so
// "new" lands in "a (2).txt", and a second call with the same name goes to "a (3).txt" instead of
// replacing that copy.
TEST(PrivateCopy, NeverWritesThroughALinkNorReplacesACopy) {
    CTempFolder temp;
    const std::string strFolder = temp.PathOf("open");
    std::ofstream(temp.PathOf("outside.txt")) << "keep";
    // Creating the folder here lets the link be placed inside it before the first write.
    ASSERT_EQ(::mkdir(strFolder.c_str(), 0700), 0);
    fs::create_symlink(temp.PathOf("outside.txt"), strFolder + "/a.txt");
    std::string strError;
    EXPECT_EQ(WritePrivateCopy(strFolder, u"a.txt", "new", strError), strFolder + "/a (2).txt") << strError;
    EXPECT_EQ(WritePrivateCopy(strFolder, u"a.txt", "newer", strError), strFolder + "/a (3).txt") << strError;
    EXPECT_EQ(ReadText(temp.PathOf("outside.txt")), "keep");
    EXPECT_EQ(ReadText(strFolder + "/a (2).txt"), "new");
}

// When the private folder path is itself a directory link, the call must return an empty path with
// an error text and leave the link's target empty.
TEST(PrivateCopy, RefusesAFolderThatIsALink) {
    CTempFolder temp;
    temp.Add("elsewhere/");
    fs::create_directory_symlink(temp.PathOf("elsewhere"), temp.PathOf("open"));
    std::string strError;
    EXPECT_EQ(WritePrivateCopy(temp.PathOf("open"), u"a.txt", "x", strError), "");
    EXPECT_FALSE(strError.empty());
    EXPECT_TRUE(fs::is_empty(temp.PathOf("elsewhere")));
}

// One row: the attachment name, its declared content type, its first bytes, and whether it must
// count as executable.
struct ExecutableCase {
    const char* name;
    std::u16string strName;
    std::string strType;
    std::string strBytes;
    bool bExecutable;
};

void PrintTo(const ExecutableCase& c, std::ostream* pOut) { *pOut << c.name; }

class ExecutableAttachment : public ::testing::TestWithParam<ExecutableCase> {};

// Each row shows a single signal that is enough on its own: the extension in any case and with
// trailing dots and blanks, the last of two extensions, a type with parameters and mixed case, or
// program bytes under a harmless name and type. "exe" that is only a middle part of the name does
// not count.
TEST_P(ExecutableAttachment, IsSavedNeverOpened) {
    EXPECT_EQ(IsExecutableAttachment(GetParam().strName, GetParam().strType, GetParam().strBytes),
              GetParam().bExecutable);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExecutableAttachment, ::testing::Values(
    ExecutableCase{"document", u"report.pdf", "application/pdf", "%PDF-1.7", false},
    ExecutableCase{"picture", u"photo.JPG", "image/jpeg", "\xFF\xD8\xFF", false},
    ExecutableCase{"exe_upper_case", u"SETUP.EXE", "application/octet-stream", "x", true},
    ExecutableCase{"exe_behind_trailing_dot_and_blank", u"invoice.exe. ", "application/octet-stream", "x", true},
    ExecutableCase{"double_extension", u"invoice.pdf.scr", "application/pdf", "x", true},
    ExecutableCase{"desktop_entry", u"open-me.desktop", "text/plain", "[Desktop Entry]", true},
    ExecutableCase{"shell_script", u"fix.sh", "text/plain", "echo", true},
    ExecutableCase{"jar", u"tool.jar", "application/zip", "PK", true},
    ExecutableCase{"type_says_program", u"readme", "Application/X-Executable; name=readme", "x", true},
    ExecutableCase{"javascript_type", u"page", "text/javascript", "x", true},
    ExecutableCase{"elf_named_as_document", u"report.pdf", "application/pdf", std::string("\x7F" "ELF\x02", 5), true},
    ExecutableCase{"windows_program_named_as_text", u"notes.txt", "text/plain", "MZ\x90", true},
    ExecutableCase{"script_named_as_text", u"notes.txt", "text/plain", "#!/bin/sh\nrm -rf ~\n", true},
    ExecutableCase{"extension_only_in_the_middle", u"exe.notes.txt", "text/plain", "x", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each mode is set with chmod and the file is opened again read-only. Any execute bit for owner,
// group or other must count, so 0700 and 0601 give true while 0600 and 0640 give false.
TEST(ExecutableAttachment, ExecuteBitsOfAFileCount) {
    CTempFolder temp;
    const std::string strPath = temp.PathOf("f");
    std::ofstream(strPath) << "x";
    for (const mode_t nMode : {0600u, 0700u, 0640u, 0601u}) {
        ASSERT_EQ(::chmod(strPath.c_str(), nMode), 0);
        const int nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(nFd, 0);
        // std::oct prints a failing mode in octal, matching the literals above.
        EXPECT_EQ(HasExecuteBits(nFd), (nMode & 0111) != 0) << std::oct << nMode;
        ::close(nFd);
    }
}

// One row: a file name, the copy number, and the expected numbered name.
struct NumberedCase {
    const char* name;
    std::string strName;
    int n;
    std::string strNumbered;
};

void PrintTo(const NumberedCase& c, std::ostream* pOut) { *pOut << c.name; }

class NumberedName : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedName, GoesBeforeTheExtension) {
    EXPECT_EQ(NumberedFileName(GetParam().strName, GetParam().n), GetParam().strNumbered);
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberedName, ::testing::Values(
    NumberedCase{"first_is_the_name", "a.pdf", 1, "a.pdf"},
    NumberedCase{"with_extension", "a.pdf", 2, "a (2).pdf"},
    NumberedCase{"without_extension", "README", 12, "README (12)"},
    NumberedCase{"only_an_extension", ".profile", 2, ".profile (2)"},
    NumberedCase{"last_extension", "a.tar.gz", 3, "a.tar (3).gz"}),
    [](const auto& info) { return std::string(info.param.name); });

// 125 two-byte characters plus ".txt" make 254 bytes, so adding " (2)" would pass 255. The stem
// must be shortened by whole characters, which the even stem length and the prefix match confirm.
TEST(NumberedName, LongNameStaysWithinTheLimitWithoutCuttingACharacter) {
    std::string strName;
    for (int i = 0; i < 125; ++i)
        strName += "\xC3\xA9";  // 250 bytes of "é"
    strName += ".txt";
    const std::string strNumbered = NumberedFileName(strName, 2);
    EXPECT_LE(strNumbered.size(), 255u);
    EXPECT_TRUE(strNumbered.ends_with(" (2).txt"));
    // 8 is the length of the suffix " (2).txt".
    const std::string strStem = strNumbered.substr(0, strNumbered.size() - 8);
    EXPECT_EQ(strStem.size() % 2, 0u);
    EXPECT_EQ(strStem, strName.substr(0, strStem.size()));
}

// Without overwrite an existing path gives Exists and keeps the old bytes; with overwrite the
// content is replaced. A saved file never carries an execute bit.
TEST(SaveAttachment, SaveAsNeverOverwritesUnlessTold) {
    CTempFolder temp;
    const std::string strPath = temp.PathOf("saved.bin");
    std::string strError;
    EXPECT_EQ(SaveAttachmentAs(strPath, "one", false, strError), ESaveResult::Saved) << strError;
    EXPECT_EQ(ModeOf(strPath) & 0111, 0u);
    EXPECT_EQ(SaveAttachmentAs(strPath, "two", false, strError), ESaveResult::Exists);
    EXPECT_EQ(ReadText(strPath), "one");
    EXPECT_EQ(SaveAttachmentAs(strPath, "three", true, strError), ESaveResult::Saved) << strError;
    EXPECT_EQ(ReadText(strPath), "three");
    // a link at the chosen path is replaced by the file, its target left alone
    std::ofstream(temp.PathOf("target")) << "keep";
    fs::create_symlink(temp.PathOf("target"), temp.PathOf("link"));
    // A link at the path counts as existing, so the call refuses unless told to overwrite.
    EXPECT_EQ(SaveAttachmentAs(temp.PathOf("link"), "x", false, strError), ESaveResult::Exists);
    EXPECT_EQ(SaveAttachmentAs(temp.PathOf("link"), "x", true, strError), ESaveResult::Saved) << strError;
    EXPECT_FALSE(fs::is_symlink(temp.PathOf("link")));
    EXPECT_EQ(ReadText(temp.PathOf("target")), "keep");
    // Three entries remain: saved.bin, target and link; a leftover temporary file would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 3);  // no part file left
    // A missing parent folder gives Failed with an error text, not Exists.
    EXPECT_EQ(SaveAttachmentAs(temp.PathOf("gone/x"), "x", false, strError), ESaveResult::Failed);
    EXPECT_FALSE(strError.empty());
}

// The message has a plain body and three attachments: two named a.txt, and one unnamed base64
// part.
TEST(SaveAttachment, SaveAllGivesEachAFreeName) {
    const std::string strMessage =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--b\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment\r\n\r\nfirst\r\n"
        "--b\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment\r\n\r\nsecond\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b--\r\n";
    CMailRecordNeeds needs;
    needs.Parts.Attachments = true;
    // Only attachments are asked of the record builder.
    const CMailRecord record = BuildMailRecord(strMessage, needs, CMailReadOptions{});
    const std::vector<CStoredAttachment> vecAttachments = ListStoredAttachments(record);
    ASSERT_EQ(vecAttachments.size(), 3u);
    // The unnamed third attachment is listed as attachment-3.bin, and "AAEC" decodes to the three
    // bytes 0, 1, 2.
    EXPECT_EQ(vecAttachments[2].Name, u"attachment-3.bin");
    EXPECT_EQ(vecAttachments[2].Bytes, std::string("\x00\x01\x02", 3));

    CTempFolder temp;
    // An existing a.txt pushes both same-named attachments onto the numbered names a (2) and a
    // (3), and must itself stay untouched.
    std::ofstream(temp.PathOf("a.txt")) << "was here";
    std::vector<std::string> vecPaths;
    std::string strError;
    ASSERT_TRUE(SaveAllAttachments(temp.Path(), vecAttachments, vecPaths, strError)) << strError;
    // Paths come back in attachment order.
    EXPECT_EQ(vecPaths, (std::vector<std::string>{temp.PathOf("a (2).txt"), temp.PathOf("a (3).txt"),
                                                  temp.PathOf("attachment-3.bin")}));
    EXPECT_EQ(ReadText(temp.PathOf("a.txt")), "was here");
    EXPECT_EQ(ReadText(temp.PathOf("a (2).txt")), "first");
    EXPECT_EQ(ReadText(temp.PathOf("a (3).txt")), "second");
}

}  // namespace
