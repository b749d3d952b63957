/*
 * Turns an attachment's declared name and media type into the name it is stored under.
 * MakeSafeFileName replaces NUL and each character of kUnsafeFileNameChars with a blank.
 * MakeAttachmentName keeps that safe name unless NeedsFallbackName rejects it, and then builds
 * "attachment-" plus the number plus an extension. GetMediaTypeExtension picks that extension: it
 * normalizes the media type, looks it up in kExtensions, and otherwise derives one from a short
 * subtype.
 */
#include "notes/attachment_names.h"

#include <algorithm>
#include <array>

#include "platform/utf_convert.h"

namespace {

// Each of these, like NUL, is replaced by exactly one blank, so the safe name keeps the input's
// length in UTF-16 units.
constexpr std::u16string_view kUnsafeFileNameChars = u"\n\r/:*?<>|\\";

struct CMediaTypeExtension
{
    std::string_view m_strType;
    std::u16string_view m_strExtension;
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

// A derived extension uses at most this many subtype characters: "image/webp" gives ".webp", while
// "video/quicktime" (9 characters) gives ".bin".
constexpr size_t kMaxSubtypeExtension = 5;

// The media type without parameters and surrounding blanks, in lower case.
std::string NormalizeMediaType(std::string_view strMediaType)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    // Parameters are cut at the first ';' before trimming: "Text/HTML ; charset=utf-8" becomes
    // "Text/HTML " and then "text/html". Only ASCII A-Z is lowered, so other bytes pass through
    // unchanged.
    strMediaType = strMediaType.substr(0, strMediaType.find(';'));
    const size_t nFirst = strMediaType.find_first_not_of(kBlanks);
    if (nFirst == std::string_view::npos)
        return std::string();
    // find_last_not_of cannot be npos here, because nFirst already found a non-blank character.
    std::string strType(strMediaType.substr(nFirst, strMediaType.find_last_not_of(kBlanks) - nFirst + 1));
    std::transform(strType.begin(), strType.end(), strType.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return strType;
}

bool NeedsFallbackName(std::u16string_view strSafeName)
{
    if (strSafeName == u"." || strSafeName == u"..")
        return true;
    // MakeSafeFileName has already turned unsafe characters into blanks, so a name made only of
    // them lands here too.
    if (strSafeName.find_first_not_of(u' ') == std::u16string_view::npos)
        return true;  // empty, or nothing but blanks (for instance a name that was "/")
    // A lone surrogate counts as the three bytes of the U+FFFD it is written as.
    return static_cast<int64_t>(Utf16ToUtf8(strSafeName).size()) > kMaxAttachmentNameBytes;
}

}  // namespace

std::u16string MakeSafeFileName(std::u16string_view strName)
{
    std::u16string strSafe(strName);
    for (char16_t& c : strSafe) {
        if (c == u'\0' || kUnsafeFileNameChars.find(c) != std::u16string_view::npos)
            c = u' ';
    }
    return strSafe;
}

std::u16string GetMediaTypeExtension(std::string_view strMediaType)
{
    const std::string strType = NormalizeMediaType(strMediaType);
    // A missing or blank media type falls back to ".txt", not ".bin".
    if (strType.empty())
        return u".txt";
    for (const CMediaTypeExtension& entry : kExtensions) {
        if (entry.m_strType == strType)
            return std::u16string(entry.m_strExtension);
    }
    const size_t nSlash = strType.find('/');
    if (nSlash == std::string::npos)
        return u".bin";
    const std::string_view strSubtype = std::string_view(strType).substr(nSlash + 1);
    if (strSubtype.empty() || strSubtype.size() > kMaxSubtypeExtension)
        return u".bin";
    std::u16string strExtension = u".";
    for (const char c : strSubtype) {
        // Only lowercase letters and digits may form the extension, so a subtype such as "x-tar"
        // or "ld+json" gives ".bin".
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return u".bin";
        strExtension += static_cast<char16_t>(c);
    }
    return strExtension;
}

std::u16string MakeAttachmentName(std::u16string_view strName, std::string_view strMediaType,
                                  int64_t nAttachmentNumber)
{
    std::u16string strSafe = MakeSafeFileName(strName);
    // A safe name that is too long is replaced whole rather than shortened.
    if (!NeedsFallbackName(strSafe))
        return strSafe;
    // For example, number 3 with "application/pdf" gives "attachment-3.pdf". The characters of
    // std::to_string are ASCII, so widening each one to char16_t keeps it exact.
    std::u16string strFallback = u"attachment-";
    for (const char c : std::to_string(nAttachmentNumber))
        strFallback += static_cast<char16_t>(c);
    return strFallback + GetMediaTypeExtension(strMediaType);
}
