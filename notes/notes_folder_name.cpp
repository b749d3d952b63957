#include "notes_folder_name.h"

#include <algorithm>
#include <string_view>

#include "platform/utf_convert.h"

namespace {

// What follows the last "/" of a text, trailing "/" ignored; "/" alone gives "".
std::string_view LastPathComponent(std::string_view text)
{
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    const size_t nSlash = text.rfind('/');
    if (nSlash != std::string_view::npos)
        text.remove_prefix(nSlash + 1);
    return text;
}

// The number of bytes a UTF-8 sequence that starts with this byte has; 1 for a byte
// that starts none (the scan then finds it ill-formed).
size_t SequenceLength(unsigned char c)
{
    if (c >= 0xF0)
        return 4;
    if (c >= 0xE0)
        return 3;
    if (c >= 0xC0)
        return 2;
    return 1;
}

void AppendHexByte(std::u16string& strOut, unsigned char c)
{
    constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
    strOut += kDigits[c >> 4];
    strOut += kDigits[c & 0xF];
}

// One folder's own name as part of a Notes folder name, each distinct name giving a
// distinct text.
void AppendComponent(std::string_view component, std::u16string& strName)
{
    for (size_t i = 0; i < component.size();) {
        const size_t nLength = std::min(SequenceLength(static_cast<unsigned char>(component[i])), component.size() - i);
        const std::string_view sequence = component.substr(i, nLength);
        if (!ScanUtf8(sequence).Valid) {
            strName += kFolderNameEscape;
            AppendHexByte(strName, static_cast<unsigned char>(component[i]));
            ++i;
            continue;
        }
        for (const char16_t ch : Utf8ToUtf16(sequence)) {
            if (ch == kFolderNameEscape || ch == kBackslashInFolderName)
                strName += kFolderNameEscape;
            strName += ch == u'\\' ? kBackslashInFolderName : ch;
        }
        i += nLength;
    }
}

} // namespace

std::u16string BuildNotesFolderName(const std::vector<std::string>& textChain)
{
    std::u16string strName;
    for (const std::string& strText : textChain) {
        const std::string_view component = LastPathComponent(strText);
        if (component.empty())
            continue;
        if (!strName.empty())
            strName += kNotesFolderSeparator;
        AppendComponent(component, strName);
    }
    return strName;
}
