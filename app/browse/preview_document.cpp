/*
 * Turns a page file or a stored message into an in-memory document: UTF-8 HTML behind a
 * Content-Security-Policy head, plus the message's parts keyed by Content-ID for the browser to
 * serve at cid addresses. LoadPreviewDocument reads the file and parses .mht copies as messages,
 * while other files are read as charset-sniffed HTML. A message without an HTML body, and a file
 * that cannot be read, become escaped plain text. Every path ends in WithHead or
 * BuildTextDocument, so the HTML of each document starts with the policy or has it right after the
 * doctype.
 */
#include "preview_document.h"

#include "mail/eml_file.h"
#include "mail/mail_parts.h"
#include "mime/mime_message.h"
#include "platform/ascii_case.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <string_view>
#include <vector>

namespace {

// The part of a page file that may hold its encoding declaration.
constexpr qsizetype kHtmlSniffLength = 1024;

// Keeps the first run of allowed characters, lowercased: "Text/HTML; charset=utf-8" gives
// "text/html", and leading spaces are skipped since nothing has been kept yet. Without exactly one
// inner slash, as in "multipart" or an empty value, the type becomes application/octet-stream.
QByteArray SafeMediaType(std::string_view value)
{
    QByteArray type;
    for (const char ch : value) {
        const char lower = ToLowerAscii(ch);
        const bool bSafe = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')
                           || QByteArrayView("/.+-_").contains(lower);
        if (bSafe)
            type.append(lower);
        else if (!type.isEmpty())
            break;  // parameters and white space end the type
    }
    const qsizetype nSlash = type.indexOf('/');
    if (nSlash <= 0 || nSlash == type.size() - 1 || type.count('/') != 1)
        return QByteArrayLiteral("application/octet-stream");
    return type;
}

// Trims white space and one pair of angle brackets: " <img1@host> " gives "img1@host". A part
// without the field gives an empty id, which BuildMessageDocument skips.
std::string ContentIdOf(const CMimeBody& part)
{
    const CMimeHeaderField* pField = part.FindField("Content-ID");
    if (pField == nullptr)
        return {};
    std::string_view id = pField->GetValue();
    const auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!id.empty() && isSpace(id.front()))
        id.remove_prefix(1);
    while (!id.empty() && isSpace(id.back()))
        id.remove_suffix(1);
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
        id = id.substr(1, id.size() - 2);
    return std::string(id);
}

// The policy comes first, so it rules every element after it; a document type
// declaration stays in front of it so the page keeps its rendering mode.
QByteArray WithHead(const QByteArray& body)
{
    qsizetype nInsert = 0;
    qsizetype nStart = 0;
    while (nStart < body.size() && QByteArrayView(" \t\r\n").contains(body.at(nStart)))
        ++nStart;
    // For "  <!DOCTYPE html><html>" the doctype starts at 2 and its '>' is at 16, so the head goes
    // in at 17; without a doctype, or without its closing '>', it goes in at 0.
    if (StartsWithNoCase(std::string_view(body.constData() + nStart, static_cast<size_t>(body.size() - nStart)),
                         "<!doctype")) {
        const qsizetype nEnd = body.indexOf('>', nStart);
        if (nEnd >= 0)
            nInsert = nEnd + 1;
    }
    QByteArray html;
    html.reserve(body.size() + 512);
    html.append(body.first(nInsert));
    html.append(PreviewPageHead());
    html.append(body.sliced(nInsert));
    return html;
}

bool IsMessageCopy(const QString& strPath)
{
    return strPath.endsWith(QStringLiteral(".mht"), Qt::CaseInsensitive);
}

}  // namespace

// Tries the path as given and then percent-decoded, so "a%40b" finds the part whose id is "a@b".
const CPreviewPart* CPreviewDocument::FindPart(const QString& strCidPath) const
{
    for (const QString& strId : {strCidPath, QUrl::fromPercentEncoding(strCidPath.toUtf8())}) {
        const auto it = PartsByContentId.find(strId.toStdString());
        if (it != PartsByContentId.end())
            return &it->second;
    }
    return nullptr;
}

// Nothing loads by default; images, fonts and media may come only from cid or data addresses,
// styles only inline or from cid, and forms and base addresses are refused.
QByteArray PreviewPageHead()
{
    return QByteArrayLiteral(
        "<meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "img-src cid: data:; style-src 'unsafe-inline' cid:; font-src cid: data:; media-src cid: data:; "
        "form-action 'none'; base-uri 'none'\">");
}

CPreviewDocument BuildMessageDocument(const QByteArray& message, const CMailReadOptions& options)
{
    QByteArrayView bytes(message);
    // A trailing NUL byte is dropped before parsing; the result of Load is not checked, and
    // whatever was parsed is used.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    CMimeMessage parsed;
    (void)parsed.Load(bytes.data(), bytes.size());
    return BuildMessageDocument(parsed, BuildMailBodies(parsed, options));
}

CPreviewDocument BuildMessageDocument(const CMimeBody& message, const CMailBodies& bodies)
{
    CPreviewDocument document;
    if (bodies.HtmlText.empty()) {
        document = BuildTextDocument(QString::fromStdU16String(bodies.PlainText));
        return document;
    }
    document.Html = WithHead(QString::fromStdU16String(bodies.HtmlText).toUtf8());
    std::vector<const CMimeBody*> leaves;
    message.CollectLeafParts(leaves);
    for (const CMimeBody* pPart : leaves) {
        std::string strId = ContentIdOf(*pPart);
        // Parts without a Content-ID cannot be named by a cid address, so they are left out.
        if (strId.empty() || document.PartsByContentId.count(strId) != 0)
            continue;  // the first part of an id wins
        const CMimeHeaderField* pType = pPart->FindField("Content-Type");
        CPreviewPart part;
        // A missing Content-Type gives an empty value, which SafeMediaType turns into
        // application/octet-stream.
        part.ContentType = SafeMediaType(pType != nullptr ? pType->GetPlainValue() : std::string_view{});
        // Copied, so the part's bytes outlive the parsed message they came from.
        part.Content = QByteArray(pPart->GetContentView().data(), pPart->GetContentView().size());
        document.PartsByContentId.emplace(std::move(strId), std::move(part));
    }
    return document;
}

CPreviewDocument BuildHtmlDocument(const QByteArray& page)
{
    // The first 1024 bytes are sniffed for a byte-order mark or charset declaration; with none
    // found the page is read as UTF-8. The text is re-encoded as UTF-8 to match the head's
    // charset.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(page.first(std::min(page.size(), kHtmlSniffLength)));
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString strText = decoder.decode(page);
    CPreviewDocument document;
    document.Html = WithHead(strText.toUtf8());
    return document;
}

CPreviewDocument BuildTextDocument(const QString& strText)
{
    CPreviewDocument document;
    document.Html = PreviewPageHead();
    document.Html.append("<pre style=\"white-space: pre-wrap; word-wrap: break-word; margin: 8px;\">");
    // Escaped, so markup in the text shows as characters; pre-wrap keeps its line breaks but still
    // wraps long lines.
    document.Html.append(strText.toHtmlEscaped().toUtf8());
    document.Html.append("</pre>");
    return document;
}

CPreviewDocument LoadPreviewDocument(const QString& strPath)
{
    // The line-end rule leaves a copy made by the preview as it is, and the reader
    // refuses anything but a regular file, so a FIFO never blocks the window.
    CEmlBuffer buffer;
    // An empty path or any failed read gives the same short text page instead of an empty view.
    if (strPath.isEmpty()
        || ReadEmlFile(QFile::encodeName(strPath).toStdString(), buffer) != EReadFileStatus::Ok)
        return BuildTextDocument(QStringLiteral("This page could not be read."));
    // fromRawData does not copy, which holds because buffer outlives bytes and both builders copy
    // what they keep.
    const QByteArray bytes = QByteArray::fromRawData(buffer.Data.get(), static_cast<qsizetype>(buffer.Length));
    return IsMessageCopy(strPath) ? BuildMessageDocument(bytes, MakeMailReadOptionsFromEnvironment()) : BuildHtmlDocument(bytes);
}
