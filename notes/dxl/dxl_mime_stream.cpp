#include "notes/dxl/dxl_mime_stream.h"

#include "mail/html_charset.h"
#include "mime/mime_code.h"
#include "platform/utf_convert.h"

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

// ' name="value"', or the RFC 2231 form ' name*=UTF-8''%XX...' for anything else.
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
    out += "\r\n";
}

void AppendAttachmentPart(std::string& out, const LNAttachment& attachment)
{
    const std::string& strName = attachment.GetAttachmentName().GetBytes();
    out += "Content-Type: application/octet-stream";
    AppendParameter(out, "name", strName);
    out += "\r\nContent-Disposition: attachment";
    AppendParameter(out, "filename", strName);
    out += "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    AppendBase64(out, attachment.GetContent());
}

} // namespace

void AppendBase64(std::string& out, std::string_view bytes)
{
    CMimeCodeBase64 coder;
    AppendEncoded(coder, bytes, out);
}

std::string HtmlBodyAsUtf8(std::string_view html)
{
    if (ScanUtf8(html).Valid && FindHtmlMetaCharset(html).empty())
        return std::string(html);
    // a database written before bodies were stored as UTF-8 holds the message's bytes
    if (ScanUtf8(html).Valid)
        return Utf16ToUtf8(DeclareHtmlUtf8(Utf8ToUtf16(html)));
    return Utf16ToUtf8(DecodeHtmlBytes(html));
}

std::string BuildHtmlMimeStream(std::string_view htmlUtf8, std::span<const LNAttachment> attachments,
                                std::string_view strBoundaryTag)
{
    std::string out = "MIME-Version: 1.0\r\n";
    if (attachments.empty()) {
        AppendHtmlPart(out, htmlUtf8);
        return out;
    }
    // "=_" never occurs in quoted-printable or base64 text, so no part can hold the boundary
    const std::string strBoundary = "=_orvane_" + std::string(strBoundaryTag);
    out += "Content-Type: multipart/mixed; boundary=\"" + strBoundary + "\"\r\n\r\n";
    out += "--" + strBoundary + "\r\n";
    AppendHtmlPart(out, htmlUtf8);
    for (const LNAttachment& attachment : attachments) {
        out += "--" + strBoundary + "\r\n";
        AppendAttachmentPart(out, attachment);
    }
    out += "--" + strBoundary + "--\r\n";
    return out;
}
