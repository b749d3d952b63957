#include "notes/lnapi/internal/folder_name_key.h"

#include "platform/utf_convert.h"

namespace {

char16_t FoldAsciiLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Upper case letters whose lower case is the next code point, in [nFirst, nLast].
bool IsEvenUpperOfPair(char16_t c, char16_t nFirst, char16_t nLast)
{
    return c >= nFirst && c <= nLast && (c - nFirst) % 2 == 0;
}

char16_t FoldCodeUnit(char16_t c)
{
    if (c < 0x80) return FoldAsciiLetter(c);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return u's';
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
        }
        return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    }
    // Greek
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 37);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 63);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c == 0x3C2) return 0x3C3;
    // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (IsEvenUpperOfPair(c, 0x460, 0x480) || IsEvenUpperOfPair(c, 0x48A, 0x4BE) ||
        IsEvenUpperOfPair(c, 0x4D0, 0x52E)) {
        return static_cast<char16_t>(c + 1);
    }
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CD && c % 2 == 1) return static_cast<char16_t>(c + 1);
    // Armenian
    if (c >= 0x531 && c <= 0x556) return static_cast<char16_t>(c + 48);
    // Latin Extended Additional (capital sharp s folds to ss in full folding; simple: U+00DF)
    if (c == 0x1E9E) return 0xDF;
    if (IsEvenUpperOfPair(c, 0x1E00, 0x1E94) || IsEvenUpperOfPair(c, 0x1EA0, 0x1EFE)) {
        return static_cast<char16_t>(c + 1);
    }
    // fullwidth Latin
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
    return c;
}

} // namespace

std::string MakeFolderNameKey(std::string_view strName)
{
    if (!ScanUtf8(strName).Valid) {
        std::string strKey(strName);
        for (char& c : strKey) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        // a leading byte that well-formed UTF-8 can never hold keeps these keys apart from
        // the keys of well-formed names
        return "\xFF" + strKey;
    }
    std::u16string strWide = Utf8ToUtf16(strName);
    for (char16_t& c : strWide) c = FoldCodeUnit(c);
    return Utf16ToUtf8(strWide);
}
