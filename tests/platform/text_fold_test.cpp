/*
 * Checks FoldForSearch, which lowercases UTF-16 text and strips accents for searching. It also
 * checks AppendSearchFolded, which writes the same folding onto the end of an existing string.
 * Rows cover precomposed and decomposed marks, letters that expand (ß to ss), Greek final sigma,
 * letters with no decomposition, and text that must pass through unchanged, including surrogate
 * pairs.
 */
#include "platform/text_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FoldCase {
    const char* name;
    std::u16string text;
    std::u16string folded;
};

void PrintTo(const FoldCase& c, std::ostream* pOut) { *pOut << c.name; }

class TextFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(TextFold, DropsCaseAndAccents) {
    // Decomposed input ("E" plus a combining acute) must fold the same as the precomposed letter.
    // Ø and Æ are only lowercased, since they have no base letter to fall back to.
    EXPECT_EQ(FoldForSearch(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextFold, ::testing::Values(
    FoldCase{"ascii_upper", u"Hello WORLD 42!", u"hello world 42!"},
    FoldCase{"latin1_accents", u"ÉÈÊËéèêë ÀÇÑÖÜÝ àçñöüýÿ", u"eeeeeeee acnouy acnouyy"},
    FoldCase{"latin_extended_a", u"ŁÓDŹ Ščřž Ő ű", u"łodz scrz o u"},
    FoldCase{"vietnamese_stacked_marks", u"Tiếng Việt ỮỰ", u"tieng viet uu"},
    FoldCase{"decomposed_input", u"E\u0301le\u0300ve", u"eleve"},
    FoldCase{"sharp_s", u"Straße STRAẞE", u"strasse strasse"},
    FoldCase{"greek_tonos_and_final_sigma", u"ΆΈΉ Ωμέγα ΟΔΌΣ οδός ΐ", u"αεη ωμεγα οδοσ οδοσ ι"},
    FoldCase{"cyrillic", u"ПРИВЕТ Ёлка Йод ЇЄ", u"привет елка иод \u0456\u0454"},
    FoldCase{"no_decomposition_kept", u"Øre Æble", u"øre æble"},
    FoldCase{"other_scripts_and_surrogates_kept", u"日本 \U0001F600 한", u"日本 \U0001F600 한"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFold, AppendsAfterWhatIsThere) {
    std::u16string out = u"x:";
    // Existing content stays in place and the folded text follows it: "x:" plus Ä becomes "x:a".
    AppendSearchFolded(u"Ä", out);
    EXPECT_EQ(out, u"x:a");
}

}  // namespace
