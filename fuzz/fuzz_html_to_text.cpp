// Arbitrary bytes as an HTML body, converted to the text of a text-mode document,
// both as UTF-8 and as wide text. The text must come out whole: no line break at its
// ends, CR LF line ends only.
#include "mail/html_to_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void CheckLayout(const std::u16string& strText)
{
    if (strText.empty()) return;
    if (strText.front() == u'\r' || strText.front() == u'\n' || strText.back() == u'\r' || strText.back() == u'\n')
        std::abort();
    for (size_t i = 0; i < strText.size(); ++i) {
        // a LF is always the end of a CR LF pair, and a CR always starts one
        if (strText[i] == u'\n' && (i == 0 || strText[i - 1] != u'\r')) std::abort();
        if (strText[i] == u'\r' && (i + 1 == strText.size() || strText[i + 1] != u'\n')) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string_view strHtml(reinterpret_cast<const char*>(pData), nSize);
    CheckLayout(ConvertHtmlToText(strHtml));

    std::u16string strWide(nSize / 2, u'\0');
    for (size_t i = 0; i < strWide.size(); ++i)
        strWide[i] = static_cast<char16_t>(pData[2 * i] | (pData[2 * i + 1] << 8));
    CheckLayout(ConvertHtmlToText(std::u16string_view(strWide)));
    return 0;
}
