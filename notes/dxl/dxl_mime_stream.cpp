#include "notes/dxl/dxl_mime_stream.h"

#include "mail/attachment_naming.h"
#include "mail/html_charset.h"
#include "notes/dxl/dxl_xml.h"
#include "mime/mime_char.h"
#include "mime/mime_code.h"
#include "platform/utf_convert.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Encodes straight into the end of out: attachments can be large, so no copy is made.
void AppendEncoded(CMimeCodeBase& coder, std::string_view bytes, std::string& out)
{
    coder.SetInput(bytes.data(), static_cast<int64_t>(bytes.size()), true);
    const size_t nStart = out.size();
    const auto nBound = coder.GetOutputLength();
    out.resize(nStart + static_cast<size_t>(nBound));
    out.resize(nStart + static_cast<size_t>(coder.GetOutput(out.data() + nStart, nBound)));
}

bool IsPlainParameterValue(std::string_view value)
{
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E || c == '"' || c == '\\')
            return false;
    }
    return !value.empty();
}

// The value as RFC 2047 encoded words inside quotes, for readers that know no RFC 2231:
// words of at most 45 bytes (60 base64 characters), never splitting a character.
void AppendEncodedWordValue(std::string& out, std::string_view value)
{
    out += "\"";
    bool bFirst = true;
    while (!value.empty()) {
        size_t nTake = std::min<size_t>(value.size(), 45);
        while (nTake < value.size() && nTake > 1 && (static_cast<unsigned char>(value[nTake]) & 0xC0) == 0x80)
            --nTake;
        if (!bFirst)
            out += "\r\n ";
        bFirst = false;
        out += "=?UTF-8?B?";
        std::string strWord;
        AppendBase64(strWord, value.substr(0, nTake));
        while (!strWord.empty() && (strWord.back() == '\n' || strWord.back() == '\r'))
            strWord.pop_back();
        out += strWord;
        out += "?=";
        value.remove_prefix(nTake);
    }
    out += '"';
}

// ' name="value"'; anything else both as ' name="=?UTF-8?B?...?="' and in the RFC 2231
// form ' name*=UTF-8''%XX...', which readers that know it prefer.
void AppendParameter(std::string& out, std::string_view name, std::string_view value)
{
    out += "; ";
    out += name;
    if (IsPlainParameterValue(value)) {
        out += "=\"";
        out += value;
        out += '"';
        return;
    }
    out += '=';
    AppendEncodedWordValue(out, value);
    out += ";\r\n ";
    out += name;
    out += "*=UTF-8''";
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        const bool bPlain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '.'
            || c == '-' || c == '_';
        if (bPlain) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 0x0F];
        }
    }
}

void AppendHtmlPart(std::string& out, std::string_view htmlUtf8)
{
    out += "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    CMimeCodeQP qp;
    // every CR and LF quoted: the decoded bytes are the stored ones, whatever line ends they use
    qp.SetQuoteLineBreaks(true);
    AppendEncoded(qp, htmlUtf8, out);
}

bool IsMediaTypeChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

// "type/subtype" of restricted-name characters (RFC 6838), or empty: a stored value
// comes from a file that may have been altered and must not break the header.
bool IsWritableMediaType(std::string_view type)
{
    const size_t nSlash = type.find('/');
    if (nSlash == std::string_view::npos || nSlash == 0 || nSlash + 1 == type.size())
        return false;
    const auto bAll = [](std::string_view part) { return std::all_of(part.begin(), part.end(), IsMediaTypeChar); };
    return bAll(type.substr(0, nSlash)) && bAll(type.substr(nSlash + 1));
}

// Visible ASCII without angle brackets, as the converter keeps a Content-ID.
bool IsWritableContentId(std::string_view id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return c > 0x20 && c < 0x7F && c != '<' && c != '>' && c != '"';
    });
}

// Whether the HTML refers to "cid:<id>" (the scheme in any case), ended by a character
// a URL in an attribute cannot go on with.
bool HtmlRefersToContentId(std::string_view html, std::string_view id)
{
    for (size_t nAt = 0; (nAt = html.find(id, nAt)) != std::string_view::npos; ++nAt) {
        if (nAt < 4 || !EqualsNoCase(html.substr(nAt - 4, 4), "cid:"))
            continue;
        const size_t nEnd = nAt + id.size();
        if (nEnd == html.size() || std::string_view("\"' )>\t\r\n").find(html[nEnd]) != std::string_view::npos)
            return true;
    }
    return false;
}

void AppendAttachmentHeader(std::string& out, const LNAttachment& attachment, bool bInline)
{
    const std::string strName = ExportedAttachmentName(attachment);
    const std::string& strType = attachment.GetMediaType();
    out += "Content-Type: ";
    out += IsWritableMediaType(strType) ? strType : std::string("application/octet-stream");
    AppendParameter(out, "name", strName);
    if (bInline) {
        out += "\r\nContent-ID: <";
        out += attachment.GetContentId();
        out += '>';
    }
    out += bInline ? "\r\nContent-Disposition: inline" : "\r\nContent-Disposition: attachment";
    AppendParameter(out, "filename", strName);
    out += "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}

} // namespace

void AppendBase64(std::string& out, std::string_view bytes)
{
    CMimeCodeBase64 coder;
    AppendEncoded(coder, bytes, out);
}

std::string ExportedAttachmentName(const LNAttachment& attachment)
{
    const std::string& strName = attachment.GetAttachmentName().GetBytes();
    if (IsXmlAttributeSafe(strName))
        return strName;
    return Utf16ToUtf8(MakeSafeFileName(Utf8ToUtf16(strName)));
}

std::string HtmlBodyAsUtf8(std::string_view html, const CMailReadOptions& options)
{
    if (ScanUtf8(html).Valid && FindHtmlMetaCharset(html).empty())
        return std::string(html);
    // a database written before bodies were stored as UTF-8 holds the message's bytes
    if (ScanUtf8(html).Valid)
        return Utf16ToUtf8(DeclareHtmlUtf8(Utf8ToUtf16(html)));
    return Utf16ToUtf8(DecodeHtmlBytes(html, options));
}

void AppendBase64(std::string& out, std::string_view bytes, const CDxlDrain& drain)
{
    // whole lines per piece, so the pieces join into the lines one call would give
    constexpr size_t kPieceBytes = 57 * 16384;
    do {
        const std::string_view piece = bytes.substr(0, kPieceBytes);
        AppendBase64(out, piece);
        bytes.remove_prefix(piece.size());
        if (drain)
            drain(out);
    } while (!bytes.empty());
}

// Base64 in CDATA sections of about 80 KB: a streaming XML reader holds a whole
// section while it looks for its end, so none may be as large as an attachment.
static void AppendBase64Sections(std::string& out, std::string_view bytes, const CDxlDrain& drain)
{
    constexpr size_t kSectionBytes = 57 * 1024;  // whole lines of base64
    do {
        const std::string_view piece = bytes.substr(0, kSectionBytes);
        out += "<![CDATA[";
        AppendBase64(out, piece);
        out += "]]>";
        bytes.remove_prefix(piece.size());
        if (drain)
            drain(out);
    } while (!bytes.empty());
}

static bool IsInlinePart(std::string_view htmlUtf8, const LNAttachment& attachment)
{
    const std::string& strId = attachment.GetContentId();
    return IsWritableContentId(strId) && HtmlRefersToContentId(htmlUtf8, strId);
}

// The parts after the HTML in one multipart entity: each a delimiter line, its header
// and its base64 in CDATA sections of their own. strText holds what is not yet written.
static void AppendAttachmentParts(std::string& out, std::string& strText, std::span<const LNAttachment* const> parts,
                                  const std::string& strBoundary, bool bInline, const CDxlDrain& drain)
{
    for (const LNAttachment* pAttachment : parts) {
        strText += "--" + strBoundary + "\r\n";
        AppendAttachmentHeader(strText, *pAttachment, bInline);
        AppendXmlCData(out, strText);
        strText.clear();
        // base64 ends in CR LF, which serves as the next delimiter's line break
        AppendBase64Sections(out, pAttachment->GetContent(), drain);
    }
    strText += "--" + strBoundary + "--\r\n";
}

void AppendHtmlMimeStream(std::string& out, std::string_view htmlUtf8, std::span<const LNAttachment> attachments,
                          std::string_view strBoundaryTag, const CDxlDrain& drain)
{
    // the pictures the HTML shows go with it in a multipart/related; the rest are files
    std::vector<const LNAttachment*> vInline;
    std::vector<const LNAttachment*> vFiles;
    for (const LNAttachment& attachment : attachments)
        (IsInlinePart(htmlUtf8, attachment) ? vInline : vFiles).push_back(&attachment);

    // each piece its own CDATA section; base64 holds no "]]>", so it goes in as it is
    std::string strText = "MIME-Version: 1.0\r\n";
    // "=_" never occurs in quoted-printable or base64 text, so no part can hold a
    // boundary; neither boundary starts with the other
    const std::string strBoundary = "=_orvane_" + std::string(strBoundaryTag);
    const std::string strRelatedBoundary = "=_orvane_related_" + std::string(strBoundaryTag);
    if (!vFiles.empty()) {
        strText += "Content-Type: multipart/mixed; boundary=\"" + strBoundary + "\"\r\n\r\n";
        strText += "--" + strBoundary + "\r\n";
    }
    if (vInline.empty()) {
        AppendHtmlPart(strText, htmlUtf8);
    } else {
        strText += "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" + strRelatedBoundary
            + "\"\r\n\r\n";
        strText += "--" + strRelatedBoundary + "\r\n";
        AppendHtmlPart(strText, htmlUtf8);
        strText += "\r\n";
        AppendAttachmentParts(out, strText, vInline, strRelatedBoundary, true, drain);
    }
    if (!vFiles.empty()) {
        strText += "\r\n";
        AppendAttachmentParts(out, strText, vFiles, strBoundary, false, drain);
    }
    AppendXmlCData(out, strText);
}
