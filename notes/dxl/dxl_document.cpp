#include "notes/dxl/dxl_document.h"

#include "platform/ascii_case.h"

#include "notes/dxl/dxl_datetime.h"
#include "notes/dxl/dxl_mime_stream.h"
#include "notes/dxl/dxl_xml.h"

#include "mail/address_list.h"

#include "notes/lnapi/stored_document_walk.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

bool IsBodyItem(const LNItem& item)
{
    return EqualsNoCase(item.GetName().GetBytes(), "Body");
}

bool IsHtmlBodyPiece(const LNItem& item)
{
    return item.GetKind() == LNITEMKIND_RAW && item.GetRawType() == kDxlHtmlBodyItemType && IsBodyItem(item);
}

bool IsUnid(std::string_view strUnid)
{
    return strUnid.size() == 32 && std::all_of(strUnid.begin(), strUnid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

bool IsRecipientItem(std::string_view name)
{
    return EqualsNoCase(name, "SendTo") || EqualsNoCase(name, "CopyTo")
        || EqualsNoCase(name, "BlindCopyTo");
}

bool IsFormItem(const LNItem& item)
{
    return EqualsNoCase(item.GetName().GetBytes(), "Form") && item.GetKind() == LNITEMKIND_TEXT
        && item.GetText().GetCount() == 1 && IsXmlAttributeSafe(item.GetText()[0].GetBytes());
}

// Names of the $FILE items: a document may hold two attachments of one name, which the
// importer could not tell apart, so a repeated name gets "-2", "-3"... before its
// extension.
std::vector<std::string> MakeFileItemNames(const std::vector<LNAttachment>& attachments)
{
    std::vector<std::string> vecNames;
    std::set<std::string> setTaken;
    for (const LNAttachment& attachment : attachments)
        setTaken.insert(ToLowerAscii(ExportedAttachmentName(attachment)));
    std::set<std::string> setUsed;
    for (const LNAttachment& attachment : attachments) {
        const std::string strName = ExportedAttachmentName(attachment);
        std::string strCandidate = strName;
        const size_t nDot = strName.rfind('.');
        const size_t nStem = (nDot == std::string::npos || nDot == 0) ? strName.size() : nDot;
        // a made-up name must not be one that another attachment carries itself
        for (int n = 2; setUsed.contains(ToLowerAscii(strCandidate))
             || (strCandidate != strName && setTaken.contains(ToLowerAscii(strCandidate)));
             ++n)
            strCandidate = strName.substr(0, nStem) + "-" + std::to_string(n) + strName.substr(nStem);
        setUsed.insert(ToLowerAscii(strCandidate));
        vecNames.push_back(std::move(strCandidate));
    }
    return vecNames;
}

std::string CheckDocument(const CStoredDocument& document, std::string_view strFolderName)
{
    if (!IsUnid(document.Unid))
        return "its universal ID is not 32 hexadecimal digits";
    for (const LNItem& item : document.Items) {
        const std::string& strName = item.GetName().GetBytes();
        if (strName.empty() || !IsXmlAttributeSafe(strName))
            return "an item name holds a character XML cannot carry";
        for (const LNString& strValue : item.GetText().GetValues())
            if (!IsWellFormedUtf8(strValue.GetBytes()))
                return "item " + strName + " holds text that is not UTF-8";
    }
    for (const LNAttachment& attachment : document.Attachments) {
        if (!attachment.HasContent() && attachment.GetSize() != 0)
            return "attachment " + ExportedAttachmentName(attachment) + " was read without its bytes";
    }
    if (!IsWellFormedUtf8(strFolderName))
        return "the folder name is not UTF-8";
    return {};
}

void AppendText(std::string& out, std::string_view text)
{
    out += "<text>";
    bool bFirst = true;
    ForEachTextLine(text, [&](std::string_view line) {
        if (!bFirst)
            out += "<break/>";
        bFirst = false;
        AppendXmlCharacterData(out, line);
    });
    out += "</text>";
}

void OpenItem(std::string& out, std::string_view name, bool bSummary)
{
    out += "<item";
    AppendXmlAttribute(out, "name", name);
    if (bSummary)
        out += " summary='true'";
    out += '>';
}

// What Notes allows of summary data: a summary item may not pass 32 KB, nor a
// document's summary items 64 KB together; the importer stops the rest of a file at
// the first document past either. Kept below both with room for Notes' own overhead.
class CSummaryBudget {
public:
    // True when an item of this size may stay a summary item; counts it when it does.
    bool Take(size_t nBytes)
    {
        if (nBytes > kMaxDxlSummaryItemBytes || m_nUsed + nBytes > kMaxDxlSummaryBytes)
            return false;
        m_nUsed += nBytes;
        return true;
    }

private:
    size_t m_nUsed = 0;
};

bool IsSummary(const LNItem& item)
{
    return (item.GetFlags() & LNITEMFLAGS_SUMMARY) != 0;
}

// The size Notes counts for a text list: each entry and its two-byte length.
size_t TextListBytes(const std::vector<std::string>& values)
{
    size_t nBytes = 0;
    for (const std::string& value : values)
        nBytes += value.size() + 2;
    return nBytes;
}

void AppendTextItem(std::string& out, const LNItem& item, CSummaryBudget& budget)
{
    std::vector<std::string> vecValues;
    for (const LNString& value : item.GetText().GetValues())
        vecValues.push_back(value.GetBytes());
    // one entry per address, as Notes keeps recipients
    if (vecValues.size() == 1 && IsRecipientItem(item.GetName().GetBytes()))
        if (std::vector<std::string> vecEntries = SplitAddressList(vecValues.front()); vecEntries.size() > 1)
            vecValues = std::move(vecEntries);
    OpenItem(out, item.GetName().GetBytes(), IsSummary(item) && budget.Take(TextListBytes(vecValues)));
    if (vecValues.size() == 1) {
        AppendText(out, vecValues.front());
    } else {
        out += "<textlist>";
        for (const std::string& value : vecValues)
            AppendText(out, value);
        out += "</textlist>";
    }
    out += "</item>\n";
}

void AppendDatetimesItem(std::string& out, const LNItem& item, CSummaryBudget& budget)
{
    const std::vector<LNDatetime>& values = item.GetDatetimes().GetValues();
    OpenItem(out, item.GetName().GetBytes(), IsSummary(item) && budget.Take(values.size() * 8));
    const bool bList = values.size() != 1;
    if (bList)
        out += "<datetimelist>";
    for (const LNDatetime& value : values)
        out += "<datetime>" + FormatDxlDatetime(value) + "</datetime>";
    if (bList)
        out += "</datetimelist>";
    out += "</item>\n";
}

void AppendRawItem(std::string& out, const LNItem& item, CSummaryBudget& budget)
{
    OpenItem(out, item.GetName().GetBytes(), IsSummary(item) && budget.Take(item.GetRawBytes().size()));
    char szType[8];
    std::snprintf(szType, sizeof szType, "%x", static_cast<unsigned>(item.GetRawType()));
    out += "<rawitemdata type='";
    out += szType;
    out += "'>";
    AppendBase64(out, item.GetRawBytes());
    out += "</rawitemdata></item>\n";
}

void AppendAttachmentRefs(std::string& out, const std::vector<std::string>& vecFileNames)
{
    for (const std::string& strName : vecFileNames) {
        out += "<par def='1'><attachmentref";
        AppendXmlAttribute(out, "name", strName);
        AppendXmlAttribute(out, "displayname", strName);
        // the icon the reader clicks; real exports always carry one
        out += "><picture height='32px' width='32px'><png>";
        out += kDxlAttachmentIconPngBase64;
        out += "</png><caption>";
        AppendXmlCharacterData(out, strName);
        out += "</caption></picture></attachmentref></par>\n";
    }
}

// The text in a monospace font, as mail programs show plain text: a body aligned with
// blanks keeps its columns.
void AppendRichTextBody(std::string& out, std::string_view name, std::string_view text,
                        const std::vector<std::string>& vecFileNames)
{
    OpenItem(out, name, false);
    out += "<richtext>\n<pardef id='1'/>\n";
    // keepindentation: the importer would otherwise strip blanks that start a line
    ForEachTextLine(text, [&](std::string_view line) {
        if (line.empty()) {
            out += "<par def='1'/>\n";
            return;
        }
        out += "<par def='1' keepindentation='true'><run><font name='Default Monospace' pitch='fixed'/>";
        AppendXmlCharacterData(out, line);
        out += "</run></par>\n";
    });
    AppendAttachmentRefs(out, vecFileNames);
    out += "</richtext></item>\n";
}

// A Body for a document that has attachments but no text Body: only their icons, so
// the attachments show in the document as they do beside a text.
void AppendAttachmentOnlyBody(std::string& out, const std::vector<std::string>& vecFileNames)
{
    OpenItem(out, "Body", false);
    out += "<richtext>\n<pardef id='1'/>\n";
    AppendAttachmentRefs(out, vecFileNames);
    out += "</richtext></item>\n";
}

void AppendFileDatetime(std::string& out, std::string_view element, const LNDatetime& value,
                        const LNDatetime& fallback)
{
    const LNDatetime& chosen = (value.HasDate() && value.HasTime()) ? value : fallback;
    out += '<';
    out += element;
    out += "><datetime>" + FormatDxlDatetime(chosen) + "</datetime></";
    out += element;
    out += '>';
}

void AppendFileItem(std::string& out, const LNAttachment& attachment, const std::string& strName,
                    const CStoredDocument& document, const CDxlDrain& drain)
{
    out += "<item name='$FILE' summary='true'><object><file hosttype='msdos' compression='none' "
           "flags='storedindoc' encoding='none'";
    AppendXmlAttribute(out, "name", strName);
    AppendXmlAttribute(out, "size", std::to_string(attachment.GetSize()));
    out += '>';
    AppendFileDatetime(out, "created", attachment.GetCreated(), document.Created);
    AppendFileDatetime(out, "modified", attachment.GetLastModified(), document.Modified);
    out += "<filedata>\n";
    AppendBase64(out, attachment.GetContent(), drain);
    out += "</filedata></file></object></item>\n";
}

std::string CollectHtmlBody(const CStoredDocument& document)
{
    std::string strHtml;
    for (const LNItem& item : document.Items)
        if (IsHtmlBodyPiece(item))
            strHtml += item.GetRawBytes();
    return strHtml;
}

} // namespace

std::string DescribeDocumentId(std::string_view strId)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (const char c : strId) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && c != '\\') {
            strOut += c;
        } else {
            strOut += "\\x";
            strOut += kHex[b >> 4];
            strOut += kHex[b & 0x0F];
        }
    }
    return strOut;
}

bool AppendDxlDocument(const CStoredDocument& document, std::string_view strFolderName,
                       const CMailReadOptions& options, std::string& out,
                       std::string* pstrError, const CDxlDrain& drain)
{
    const bool bMimeBody = std::any_of(document.Items.begin(), document.Items.end(), IsHtmlBodyPiece);
    if (std::string strProblem = CheckDocument(document, strFolderName); !strProblem.empty()) {
        if (pstrError)
            *pstrError = "document " + DescribeDocumentId(document.Unid) + ": " + strProblem;
        return false;
    }
    const std::vector<std::string> vecFileNames =
        bMimeBody ? std::vector<std::string>{} : MakeFileItemNames(document.Attachments);
    const auto itForm = std::find_if(document.Items.begin(), document.Items.end(), IsFormItem);
    const bool bTextBody = std::any_of(document.Items.begin(), document.Items.end(), [](const LNItem& item) {
        return IsBodyItem(item) && item.GetKind() == LNITEMKIND_TEXT && item.GetText().GetCount() == 1;
    });

    // the form is the document's attribute; a Form item beside it would say it twice
    out += "<document";
    AppendXmlAttribute(out, "form", itForm != document.Items.end() ? itForm->GetText()[0].GetBytes() : "Memo");
    out += ">\n<noteinfo";
    AppendXmlAttribute(out, "unid", document.Unid);
    out += "/>\n";
    if (bMimeBody) {
        out += "<mime>";
        AppendHtmlMimeStream(out, HtmlBodyAsUtf8(CollectHtmlBody(document), options), document.Attachments, document.Unid,
                             drain);
        out += "</mime>\n";
    }
    CSummaryBudget budget;
    // items and attachments in the order they were made
    const auto appendItem = [&](const LNItem& item) {
        if (bMimeBody && IsBodyItem(item))
            return;  // the stream is the Body
        if (itForm != document.Items.end() && &item == &*itForm)
            return;
        switch (item.GetKind()) {
        case LNITEMKIND_TEXT:
            if (IsBodyItem(item) && item.GetText().GetCount() == 1)
                AppendRichTextBody(out, item.GetName().GetBytes(), item.GetText()[0].GetBytes(), vecFileNames);
            else
                AppendTextItem(out, item, budget);
            break;
        case LNITEMKIND_TEXT_LIST:
        case LNITEMKIND_NONE:
            AppendTextItem(out, item, budget);
            break;
        case LNITEMKIND_DATETIMES:
            AppendDatetimesItem(out, item, budget);
            break;
        case LNITEMKIND_RAW:
            AppendRawItem(out, item, budget);
            break;
        }
    };
    ForEachStoredPart(document, appendItem, [&](const LNAttachment& attachment, size_t nIndex) {
        if (!bMimeBody)
            AppendFileItem(out, attachment, vecFileNames[nIndex], document, drain);
    });
    if (!bMimeBody && !bTextBody && !vecFileNames.empty())
        AppendAttachmentOnlyBody(out, vecFileNames);
    out += "<item";
    AppendXmlAttribute(out, "name", kDxlFolderItemName);
    out += "><text>";
    AppendXmlCharacterData(out, strFolderName);
    out += "</text></item>\n</document>\n";
    return true;
}
