// Names of the exported files: safe on the machines the files travel to, unique
// ignoring case, and the index that lists them one line each.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "notes/dxl/dxl_file_names.h"

namespace {

struct NamingCase {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const NamingCase& row, std::ostream* pOut) { *pOut << row.name; }

class DxlFileNames : public ::testing::TestWithParam<NamingCase> {};

TEST_P(DxlFileNames, AreSafeAndUnique)
{
    CDxlFileNamer namer;
    std::vector<std::string> vecFiles;
    for (const std::string& strFolder : GetParam().folders)
        vecFiles.push_back(namer.MakeFileName(strFolder));
    EXPECT_EQ(vecFiles, GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Rows, DxlFileNames, ::testing::Values(
    NamingCase{"levels_become_dashes", {"Archive\\Inbox\\2015"}, {"Archive-Inbox-2015.dxl"}},
    NamingCase{"unsafe_ascii_replaced", {"a/b:c*d?e\"f<g>h|i j\x01k"}, {"a_b_c_d_e_f_g_h_i_j_k.dxl"}},
    NamingCase{"letters_of_other_scripts_replaced", {"\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2\\\xE5\x8F\x97\xE4\xBF\xA1"},
               {"_____-__.dxl"}},
    NamingCase{"ill_formed_bytes_replaced", {"caf\xE9"}, {"caf_.dxl"}},
    NamingCase{"repeats_ignoring_case", {"Inbox", "INBOX", "in/box", "in:box"},
               {"Inbox.dxl", "INBOX-2.dxl", "in_box.dxl", "in_box-2.dxl"}},
    NamingCase{"reserved_names_of_the_export", {"no-folder", "NO-FOLDER", "index.txt"},
               {"no-folder-2.dxl", "NO-FOLDER-3.dxl", "index.txt.dxl"}},
    NamingCase{"device_names_and_dots", {"CON", "com1", "..", ".hidden", ""},
               {"CON_.dxl", "com1_.dxl", "__.dxl", "_hidden.dxl", "folder.dxl"}},
    NamingCase{"long_names_cut", {std::string(119, 'x') + "\xC3\xA9\xC3\xA9"},
               {std::string(119, 'x') + "_.dxl"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxlFileNames, PartsOfAFolderAreNumbered)
{
    CDxlFileNamer namer;
    EXPECT_EQ(namer.MakePartFileName("Archive\\Inbox", 1), "Archive-Inbox.dxl");
    EXPECT_EQ(namer.MakePartFileName("Archive\\Inbox", 2), "Archive-Inbox-part2.dxl");
    EXPECT_EQ(namer.MakeFileName("Archive\\Inbox-part2"), "Archive-Inbox-part2-2.dxl");
}

TEST(DxlIndex, ListsEachFileOnOneLine)
{
    const std::string strIndex = FormatDxlIndex({{"Inbox.dxl", "Archive\\Inbox", 12},
                                                 {"odd.dxl", "tab\there\nand line", 1},
                                                 {"no-folder.dxl", "", 0}});
    EXPECT_EQ(strIndex, "# file\tdocuments\tfolder\n"
                        "Inbox.dxl\t12\tArchive\\Inbox\n"
                        "odd.dxl\t1\ttab\xEF\xBF\xBDhere\xEF\xBF\xBD" "and line\n"
                        "no-folder.dxl\t0\t\n");
}

} // namespace
