/*
 * Turns attachment names into file names. Unsafe characters are replaced, and trailing dots and
 * blanks become underscores. A name that is empty, all dots and blanks, or too long in UTF-8 falls
 * back to "attachment-N" plus an extension taken from its media type. MakeAttachmentNames numbers
 * the attachments from 1 in their order.
 */
#include "mail/attachment_naming.h"

#include "mail/mail_parts.h"

#include "platform/ascii_case.h"
#include "platform/utf_convert.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::u16string_view kUnsafeFileNameChars = u"\n\r/:*?<>|\\";

struct CMediaTypeExtension
{
    std::string_view Type;
    std::u16string_view Extension;
};

// Exact matches on the normalized type, checked before the subtype rule, so "image/jpeg" gives
// ".jpg" rather than ".jpeg".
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

// Subtypes longer than this give ".bin": "image/webp" gives ".webp", but "image/x-icon" gives
// ".bin" for its hyphen.
constexpr size_t kMaxSubtypeExtension = 5;

// The media type without parameters and surrounding blanks, in lower case.
std::string NormalizeMediaType(std::string_view strMediaType)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    // With no ';', find gives npos and substr keeps the whole text.
    strMediaType = strMediaType.substr(0, strMediaType.find(';'));
    const size_t nFirst = strMediaType.find_first_not_of(kBlanks);
    if (nFirst == std::string_view::npos)
        return std::string();
    // The length runs to the last non-blank, so " Text/HTML ; charset=x" gives "text/html".
    return ToLowerAscii(strMediaType.substr(nFirst, strMediaType.find_last_not_of(kBlanks) - nFirst + 1));
}

// A control character c below 0x20 becomes U+2400 + c, so a tab (0x09) becomes U+2409.
constexpr char16_t kControlPictures = u'\u2400';      // SYMBOL FOR NULL; + code for the others
constexpr char16_t kDeletePicture = u'\u2421';        // SYMBOL FOR DELETE
constexpr char16_t kQuoteStandIn = u'\uFF02';         // FULLWIDTH QUOTATION MARK
constexpr char16_t kTrailingStandIn = u'_';
constexpr char16_t kNoncharacterStandIn = u'_';

std::u16string ReplaceUnsafeCharacters(std::u16string_view strName)
{
    std::u16string strSafe(strName);
    // The unsafe set is tested first, so CR and LF become blanks rather than control pictures.
    for (char16_t& c : strSafe) {
        if (kUnsafeFileNameChars.find(c) != std::u16string_view::npos)
            c = u' ';
        else if (c < 0x20)
            c = static_cast<char16_t>(kControlPictures + c);
        else if (c == 0x7F)
            c = kDeletePicture;
        else if (c == u'"')
            c = kQuoteStandIn;
        else if (c == u'\uFFFE' || c == u'\uFFFF')
            c = kNoncharacterStandIn;  // no XML document, so no export, can hold them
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
    // The walk stops at the first character from the end that is neither dot nor blank, so "a. ."
    // becomes "a___".
    for (auto it = strName.rbegin(); it != strName.rend() && IsDroppedAtTheEnd(*it); ++it)
        *it = kTrailingStandIn;
}

bool IsOnlyDotsAndBlanks(std::u16string_view strName)
{
    // Also true for an empty name, which so takes the fallback.
    return std::all_of(strName.begin(), strName.end(), IsDroppedAtTheEnd);
}

}  // namespace

// Unlike MakeAttachmentName, this never falls back, so an empty name stays empty.
std::u16string MakeSafeFileName(std::u16string_view strName)
{
    std::u16string strSafe = ReplaceUnsafeCharacters(strName);
    ReplaceTrailingDotsAndBlanks(strSafe);
    return strSafe;
}

std::u16string GetMediaTypeExtension(std::string_view strMediaType)
{
    const std::string strType = NormalizeMediaType(strMediaType);
    // A type that is empty or all blanks gives ".txt"; a type with no slash gives ".bin".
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
    // A name of only dots and blanks, such as "..", falls back rather than becoming "__".
    if (!IsOnlyDotsAndBlanks(strSafe)) {
        ReplaceTrailingDotsAndBlanks(strSafe);
        // The limit counts UTF-8 bytes, not UTF-16 units.
        if (Utf16ToUtf8(strSafe).size() <= static_cast<size_t>(kMaxAttachmentNameBytes))
            return strSafe;
    }
    std::u16string strFallback = u"attachment-";
    // to_string gives narrow digits, widened one by one: number 3 with "image/png" gives
    // "attachment-3.png".
    for (const char c : std::to_string(nAttachmentNumber))
        strFallback += static_cast<char16_t>(c);
    return strFallback + GetMediaTypeExtension(strMediaType);
}

std::vector<std::u16string> MakeAttachmentNames(const std::vector<CMailAttachment>& vecAttachments)
{
    std::vector<std::u16string> vecNames;
    vecNames.reserve(vecAttachments.size());
    // Pre-incremented, so the first attachment gets number 1.
    int64_t nNumber = 0;
    for (const CMailAttachment& attachment : vecAttachments)
        vecNames.push_back(MakeAttachmentName(attachment.Name, attachment.MediaType, ++nNumber));
    return vecNames;
}
