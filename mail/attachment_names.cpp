#include "mail/attachment_names.h"

#include "mail/mail_text.h"
#include "mime/mime_body.h"
#include "platform/charset_decoder.h"
#include "platform/utf_convert.h"

namespace {

// Clients that attach a file by its path may send the whole path as its name; the
// name is its last component, as mail clients save it.
std::u16string TakeLastPathComponent(std::u16string strName)
{
    const size_t nSeparator = strName.find_last_of(u"/\\");
    if (nSeparator != std::u16string::npos)
        strName.erase(0, nSeparator + 1);
    return strName;
}

std::u16string DecodeNameText(const CMimeBody& part)
{
    std::string strCharset;
    const std::string strName = UnfoldHeaderText(part.GetAttachmentName(&strCharset));
    const ECharsetKind kind = strCharset.empty() ? ECharsetKind::Unknown : ResolveCharset(strCharset).Kind;
    if (kind == ECharsetKind::Utf16 || kind == ECharsetKind::Utf16LE || kind == ECharsetKind::Utf16BE)
        return DecodeMailText(strName, strCharset);
    // the text decoder reads up to a NUL; a name goes on after it
    std::u16string strDecoded;
    for (size_t nStart = 0;;) {
        const size_t nNul = strName.find('\0', nStart);
        strDecoded += DecodeMailText(std::string_view(strName).substr(nStart, nNul - nStart), strCharset);
        if (nNul == std::string::npos)
            return strDecoded;
        strDecoded += u'\0';
        nStart = nNul + 1;
    }
}

}  // namespace

std::u16string DecodeAttachmentName(const CMimeBody& part)
{
    return TakeLastPathComponent(DecodeNameText(part));
}
