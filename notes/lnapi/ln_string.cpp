/*
 * Builds LNString values: the narrow constructors keep the given bytes, GetUtf16 decodes them, and
 * LNStringTranslate encodes UTF-16 into UTF-8. The pointer form of LNStringTranslate measures the
 * text and then calls the view form.
 */
#include "notes/lnapi/ln_string.h"

#include "platform/utf_convert.h"

// A null pointer is mapped to "" because building a std::string from a null pointer is undefined.
LNString::LNString(const char* pszText) : m_strBytes(pszText != nullptr ? pszText : "") {}

LNString::LNString(std::string strText) : m_strBytes(std::move(strText)) {}

LNString::LNString(std::string_view strText) : m_strBytes(strText) {}

std::u16string LNString::GetUtf16() const
{
    return Utf8ToUtf16(m_strBytes);
}

LNSTATUS LNStringTranslate(std::u16string_view strText, LNCHARSET nCharset, LNString* pOut)
{
    if (pOut == nullptr) return LNERR_INVALID_ARGUMENT;
    // Both checks run before *pOut is assigned, so a failure leaves it unchanged.
    if (nCharset != LNCHARSET_UNICODE) return LNERR_UNSUPPORTED_CHARSET;
    *pOut = LNString(Utf16ToUtf8(strText));
    return LNNOERROR;
}

LNSTATUS LNStringTranslate(const char16_t* pszText, LNCHARSET nCharset, LNString* pOut,
                           int64_t nLength)
{
    if (pszText == nullptr || nLength < -1) return LNERR_INVALID_ARGUMENT;
    // -1 scans to the first NUL; any length of 0 or more takes exactly that many code units, NULs
    // included.
    const std::u16string_view strText = nLength < 0
        ? std::u16string_view(pszText)
        : std::u16string_view(pszText, static_cast<size_t>(nLength));
    return LNStringTranslate(strText, nCharset, pOut);
}
