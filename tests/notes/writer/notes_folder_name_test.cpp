/*
 * Checks BuildNotesFolderName, which turns a chain (a root path, then child names) into one Notes
 * folder name. The result is the root's last path component followed by each later name, joined by
 * backslashes. The table rows fix how names are escaped. A backslash inside a name becomes U+FF3C,
 * so it does not create a nesting level. A byte that is not valid UTF-8 becomes U+FF05 followed by
 * its two hex digits. A name that already holds U+FF05 or U+FF3C gets U+FF05 placed before that
 * character. A second test checks that differing inputs never give the same result.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "notes/notes_folder_name.h"

namespace {

// One table row: a test-instance suffix, the chain passed to the builder, and the UTF-16 name it
// must produce.
struct FolderNameCase {
    const char* name;
    std::vector<std::string> chain;
    std::u16string expected;
};

class NotesFolderName : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(NotesFolderName, JoinsTheChainAsNotesNesting)
{
    EXPECT_EQ(BuildNotesFolderName(GetParam().chain), GetParam().expected);
}

// Distinct folder names never meet in one Notes folder, whatever their bytes.
TEST(NotesFolderNameDistinct, NamesThatDifferStayApart)
{
    const std::vector<std::string> vecNames = {"caf\xE9", "caf\xE8", "caf\xC3\xA9", "caf\xEF\xBF\xBD",
                                               "caf\xEF\xBC\x85" "E9", "caf%E9", "a\\b", "a\xEF\xBC\xBC" "b",
                                               "a\xEF\xBC\x85\xEF\xBC\xBC" "b", "\xFF", "\xFF\xFE"};
    // insert().second is false when a result repeats, so a collision fails at the input that
    // caused it and prints that input.
    std::set<std::u16string> setNotesNames;
    for (const std::string& strName : vecNames)
        EXPECT_TRUE(setNotesNames.insert(BuildNotesFolderName({"/m/src", strName})).second) << strName;
}

// Edge rows: a root of "/" contributes nothing, so the names below it start the result, and an
// empty chain gives an empty name. The lambda names each instance after its row, so row names must
// be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, NotesFolderName, ::testing::Values(
    FolderNameCase{"top_item_alone_keeps_its_last_component", {"/home/ann/Mail/Archive"}, u"Archive"},
    FolderNameCase{"nested_items_join_with_backslash",
                   {"/home/ann/Mail/Archive", "Inbox", "2015"}, u"Archive\\Inbox\\2015"},
    FolderNameCase{"relative_root", {"mail", "Sent"}, u"mail\\Sent"},
    FolderNameCase{"trailing_slash_of_the_root_is_ignored", {"/srv/mail/", "Inbox"}, u"mail\\Inbox"},
    FolderNameCase{"root_slash_alone_is_empty", {"/"}, u""},
    FolderNameCase{"below_root_slash_starts_at_the_children", {"/", "Inbox", "2015"}, u"Inbox\\2015"},
    FolderNameCase{"backslash_in_a_name_is_no_nesting", {"/m/Top", "a\\b", "c"}, u"Top\\a\uFF3Cb\\c"},
    FolderNameCase{"backslash_in_the_root_name", {"/m/x\\y"}, u"x\uFF3Cy"},
    FolderNameCase{"backslash_at_a_name_end", {"/m/Top", "end\\"}, u"Top\\end\uFF3C"},
    FolderNameCase{"non_ascii_names_unchanged", {"/m/Post", "Entw\xC3\xBCrfe"}, u"Post\\Entw\u00FCrfe"},
    FolderNameCase{"invalid_utf8_byte_is_escaped", {"/m/Top", "a\xFF"}, u"Top\\a\uFF05FF"},
    FolderNameCase{"latin1_e_acute", {"/m/src", "caf\xE9"}, u"src\\caf\uFF05E9"},
    FolderNameCase{"latin1_e_grave_differs", {"/m/src", "caf\xE8"}, u"src\\caf\uFF05E8"},
    FolderNameCase{"cut_sequence_then_ascii", {"/m/\xE2\x82" "x"}, u"\uFF05E2\uFF0582x"},
    FolderNameCase{"lone_continuation_and_overlong", {"/m/\x80\xC0\xAF"}, u"\uFF0580\uFF05C0\uFF05AF"},
    FolderNameCase{"escape_sign_in_a_name_is_escaped", {"/m/\xEF\xBC\x85" "E9"}, u"\uFF05\uFF05E9"},
    FolderNameCase{"fullwidth_backslash_in_a_name", {"/m/a\xEF\xBC\xBC" "b"}, u"a\uFF05\uFF3Cb"},
    FolderNameCase{"empty_chain", {}, u""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
