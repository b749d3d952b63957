#include "notes_folder_name.h"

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
        for (char16_t ch : Utf8ToUtf16(component))
            strName += ch == u'\\' ? kBackslashInFolderName : ch;
    }
    return strName;
}
