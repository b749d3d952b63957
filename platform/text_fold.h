// Text as a search compares it: case and accents do not count.
#pragma once

#include <string>
#include <string_view>

// Appends text to out so that two texts that differ only in letter case or in
// accents become equal: combining marks are dropped, and each letter of the Latin,
// Greek and Cyrillic scripts becomes its base letter (its canonical decomposition
// without marks) in lower case ("É" and "é" become "e", "Ά" becomes "α", "Ё" becomes
// "е", "ß" becomes "ss", final "ς" becomes "σ"). Other characters, surrogates
// included, are kept as they are; letters without a decomposition ("ø", "ł", "æ")
// stay themselves, lower-cased.
void AppendSearchFolded(std::u16string_view text, std::u16string& out);

// The same into a new string.
[[nodiscard]] std::u16string FoldForSearch(std::u16string_view text);
