/*
 * Folds UTF-16 text so that search ignores letter case and accents. AppendSearchFolded reads the
 * text one unit at a time. ASCII is lower-cased inline, both forms of sharp s expand to "ss" and
 * combining marks are dropped. Every other unit goes to FoldLetter, which first tries two
 * contiguous tables indexed from their first unit, then a binary search over a list of pairs, and
 * keeps the unit when none of them covers it.
 */
#include "platform/text_fold.h"

#include <algorithm>
#include <iterator>

namespace {

#include "platform/text_fold_table.inc"

// Marks that only modify the letter before them: dropped, as a decomposition's are.
bool IsCombiningMark(char16_t ch) {
    return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x0483 && ch <= 0x0489) || (ch >= 0x1AB0 && ch <= 0x1AFF)
        || (ch >= 0x1DC0 && ch <= 0x1DFF) || (ch >= 0x20D0 && ch <= 0x20FF) || (ch >= 0xFE20 && ch <= 0xFE2F);
}

template <std::size_t N>
bool FoldFromTable(char16_t ch, char32_t nFirst, const char16_t (&table)[N], char16_t& folded) {
    // Covers exactly the N units from nFirst up; a unit outside that range makes the caller try
    // the next table.
    if (ch < nFirst || ch >= nFirst + N)
        return false;
    folded = table[ch - nFirst];
    return true;
}

char16_t FoldLetter(char16_t ch) {
    char16_t folded = ch;
    if (FoldFromTable(ch, kFoldLatinGreekCyrillicFirst, kFoldLatinGreekCyrillic, folded)
        || FoldFromTable(ch, kFoldLatinGreekExtendedFirst, kFoldLatinGreekExtended, folded))
        return folded;
    // lower_bound needs kFoldOtherPairs sorted by its first unit; a unit with no pair comes back
    // unchanged.
    const auto* pEnd = std::end(kFoldOtherPairs);
    const auto* pFound = std::lower_bound(std::begin(kFoldOtherPairs), pEnd, ch,
                                          [](const char16_t(&pair)[2], char16_t key) { return pair[0] < key; });
    return pFound != pEnd && (*pFound)[0] == ch ? (*pFound)[1] : ch;
}

}  // namespace

void AppendSearchFolded(std::u16string_view text, std::u16string& out) {
    // room for the longest result (every character a sharp s), written in place: whole
    // message bodies go through here
    const std::size_t nStart = out.size();
    out.resize(nStart + 2 * text.size());
    char16_t* pOut = out.data() + nStart;
    for (const char16_t ch : text) {
        if (ch < 0x80) {
            *pOut++ = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 0x20) : ch;
        } else if (ch == 0x00DF || ch == 0x1E9E) {
            *pOut++ = u's';  // sharp s, small and capital
            *pOut++ = u's';
        } else if (!IsCombiningMark(ch)) {
            *pOut++ = FoldLetter(ch);
        }
    }
    // Trims the buffer to what was written: "Straße" (6 units) makes room for 12 and keeps the 7
    // of "strasse".
    out.resize(static_cast<std::size_t>(pOut - out.data()));
}

std::u16string FoldForSearch(std::u16string_view text) {
    std::u16string out;
    AppendSearchFolded(text, out);
    return out;
}
