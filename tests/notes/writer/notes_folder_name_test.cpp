#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notes/notes_folder_name.h"

namespace {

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
    FolderNameCase{"invalid_utf8_byte_is_replaced", {"/m/Top", "a\xFF"}, u"Top\\a\uFFFD"},
    FolderNameCase{"empty_chain", {}, u""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
