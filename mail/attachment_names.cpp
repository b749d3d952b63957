#include "mail/attachment_names.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <array>

#include "mail/mail_text.h"
#include "mime/mime_body.h"
#include "platform/charset_decoder.h"
#include "platform/utf_convert.h"

namespace {

constexpr std::u16string_view kUnsafeFileNameChars = u"\n\r/:*?<>|\\";

struct CMediaTypeExtension
{
    std::string_view Type;
    std::u16string_view Extension;
};

constexpr std::array<CMediaTypeExtension, 30> kExtensions = {{
    {"message/rfc822", u".eml"},
    {"message/global", u".eml"},
    {"message/delivery-status", u".txt"},
    {"text/plain", u".txt"},
    {"text/html", u".html"},
    {"text/calendar", u".ics"},
    {"text/csv", u".csv"},
    {"text/xml", u".xml"},
    {"text/rtf", u".rtf"},
    {"text/vcard", u".vcf"},
    {"text/x-vcard", u".vcf"},
    {"image/jpeg", u".jpg"},
    {"image/pjpeg", u".jpg"},
    {"image/png", u".png"},
    {"image/gif", u".gif"},
    {"image/svg+xml", u".svg"},
    {"application/pdf", u".pdf"},
    {"application/zip", u".zip"},
    {"application/x-zip-compressed", u".zip"},
    {"application/gzip", u".gz"},
    {"application/octet-stream", u".bin"},
    {"application/msword", u".doc"},
    {"application/vnd.ms-excel", u".xls"},
    {"application/vnd.ms-powerpoint", u".ppt"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", u".docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", u".xlsx"},
    {"application/rtf", u".rtf"},
    {"application/pgp-signature", u".asc"},
    {"application/pkcs7-signature", u".p7s"},
    {"application/ms-tnef", u".dat"},
}};

constexpr size_t kMaxSubtypeExtension = 5;

// The media type without parameters and surrounding blanks, in lower case.
std::string NormalizeMediaType(std::string_view strMediaType)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    strMediaType = strMediaType.substr(0, strMediaType.find(';'));
    const size_t nFirst = strMediaType.find_first_not_of(kBlanks);
    if (nFirst == std::string_view::npos)
        return std::string();
    return ToLowerAscii(strMediaType.substr(nFirst, strMediaType.find_last_not_of(kBlanks) - nFirst + 1));
}

constexpr char16_t kControlPictures = u'\u2400';      // SYMBOL FOR NULL; + code for the others
constexpr char16_t kDeletePicture = u'\u2421';        // SYMBOL FOR DELETE
constexpr char16_t kQuoteStandIn = u'\uFF02';         // FULLWIDTH QUOTATION MARK
constexpr char16_t kTrailingStandIn = u'_';

std::u16string ReplaceUnsafeCharacters(std::u16string_view strName)
{
    std::u16string strSafe(strName);
    for (char16_t& c : strSafe) {
        if (kUnsafeFileNameChars.find(c) != std::u16string_view::npos)
            c = u' ';
        else if (c < 0x20)
            c = static_cast<char16_t>(kControlPictures + c);
        else if (c == 0x7F)
            c = kDeletePicture;
        else if (c == u'"')
            c = kQuoteStandIn;
    }
    return strSafe;
}

bool IsDroppedAtTheEnd(char16_t c)
{
    return c == u'.' || c == u' ';
}

// Other systems drop dots and blanks at a name's end without a word.
void ReplaceTrailingDotsAndBlanks(std::u16string& strName)
{
    for (auto it = strName.rbegin(); it != strName.rend() && IsDroppedAtTheEnd(*it); ++it)
        *it = kTrailingStandIn;
}

bool IsOnlyDotsAndBlanks(std::u16string_view strName)
{
    return std::all_of(strName.begin(), strName.end(), IsDroppedAtTheEnd);
}

}  // namespace

std::u16string MakeSafeFileName(std::u16string_view strName)
{
    std::u16string strSafe = ReplaceUnsafeCharacters(strName);
    ReplaceTrailingDotsAndBlanks(strSafe);
    return strSafe;
}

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

std::u16string GetMediaTypeExtension(std::string_view strMediaType)
{
    const std::string strType = NormalizeMediaType(strMediaType);
    if (strType.empty())
        return u".txt";
    for (const CMediaTypeExtension& entry : kExtensions) {
        if (entry.Type == strType)
            return std::u16string(entry.Extension);
    }
    const size_t nSlash = strType.find('/');
    if (nSlash == std::string::npos)
        return u".bin";
    const std::string_view strSubtype = std::string_view(strType).substr(nSlash + 1);
    if (strSubtype.empty() || strSubtype.size() > kMaxSubtypeExtension)
        return u".bin";
    std::u16string strExtension = u".";
    for (const char c : strSubtype) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return u".bin";
        strExtension += static_cast<char16_t>(c);
    }
    return strExtension;
}

std::u16string MakeAttachmentName(std::u16string_view strName, std::string_view strMediaType,
                                  int64_t nAttachmentNumber)
{
    std::u16string strSafe = ReplaceUnsafeCharacters(strName);
    if (!IsOnlyDotsAndBlanks(strSafe)) {
        ReplaceTrailingDotsAndBlanks(strSafe);
        if (Utf16ToUtf8(strSafe).size() <= static_cast<size_t>(kMaxAttachmentNameBytes))
            return strSafe;
    }
    std::u16string strFallback = u"attachment-";
    for (const char c : std::to_string(nAttachmentNumber))
        strFallback += static_cast<char16_t>(c);
    return strFallback + GetMediaTypeExtension(strMediaType);
}
