#include "notes/dxl/dxl_document.h"

#include "platform/ascii_case.h"

#include "notes/dxl/dxl_datetime.h"
#include "notes/dxl/dxl_mime_stream.h"
#include "notes/dxl/dxl_xml.h"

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

// Names of the $FILE items: a document may hold two attachments of one name, which the
// importer could not tell apart, so a repeated name gets "-2", "-3"... before its
// extension.
std::vector<std::string> MakeFileItemNames(const std::vector<LNAttachment>& attachments)
{
    std::vector<std::string> vecNames;
    std::set<std::string> setTaken;
    for (const LNAttachment& attachment : attachments)
        setTaken.insert(ToLowerAscii(attachment.GetAttachmentName().GetBytes()));
    std::set<std::string> setUsed;
    for (const LNAttachment& attachment : attachments) {
        const std::string& strName = attachment.GetAttachmentName().GetBytes();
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

std::string CheckDocument(const CStoredDocument& document, std::string_view strFolderName, bool bMimeBody)
{
    for (const LNItem& item : document.Items) {
        const std::string& strName = item.GetName().GetBytes();
        if (strName.empty() || !IsXmlAttributeSafe(strName))
            return "an item name holds a character XML cannot carry";
        for (const LNString& strValue : item.GetText().GetValues())
            if (!IsWellFormedUtf8(strValue.GetBytes()))
                return "item " + strName + " holds text that is not UTF-8";
    }
    for (const LNAttachment& attachment : document.Attachments) {
        const std::string& strName = attachment.GetAttachmentName().GetBytes();
        if (!bMimeBody && !IsXmlAttributeSafe(strName))
            return "an attachment name holds a character XML cannot carry";
        if (!attachment.HasContent() && attachment.GetSize() != 0)
            return "attachment " + strName + " was read without its bytes";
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

void AppendTextItem(std::string& out, const LNItem& item)
{
    OpenItem(out, item.GetName().GetBytes(), (item.GetFlags() & LNITEMFLAGS_SUMMARY) != 0);
    const std::vector<LNString>& values = item.GetText().GetValues();
    if (values.size() == 1) {
        AppendText(out, values.front().GetBytes());
    } else {
        out += "<textlist>";
        for (const LNString& value : values)
            AppendText(out, value.GetBytes());
        out += "</textlist>";
    }
    out += "</item>\n";
}

void AppendDatetimesItem(std::string& out, const LNItem& item)
{
    OpenItem(out, item.GetName().GetBytes(), (item.GetFlags() & LNITEMFLAGS_SUMMARY) != 0);
    const std::vector<LNDatetime>& values = item.GetDatetimes().GetValues();
    const bool bList = values.size() != 1;
    if (bList)
        out += "<datetimelist>";
    for (const LNDatetime& value : values)
        out += "<datetime>" + FormatDxlDatetime(value) + "</datetime>";
    if (bList)
        out += "</datetimelist>";
    out += "</item>\n";
}

void AppendRawItem(std::string& out, const LNItem& item)
{
    OpenItem(out, item.GetName().GetBytes(), (item.GetFlags() & LNITEMFLAGS_SUMMARY) != 0);
    char szType[8];
    std::snprintf(szType, sizeof szType, "%x", static_cast<unsigned>(item.GetRawType()));
    out += "<rawitemdata type='";
    out += szType;
    out += "'>";
    AppendBase64(out, item.GetRawBytes());
    out += "</rawitemdata></item>\n";
}

void AppendRichTextBody(std::string& out, const LNItem& item, const std::vector<std::string>& vecFileNames)
{
    OpenItem(out, item.GetName().GetBytes(), false);
    out += "<richtext>\n<pardef id='1'/>\n";
    // keepindentation: the importer would otherwise strip blanks that start a line
    ForEachTextLine(item.GetText()[0].GetBytes(), [&](std::string_view line) {
        if (line.empty()) {
            out += "<par def='1'/>\n";
            return;
        }
        out += "<par def='1' keepindentation='true'>";
        AppendXmlCharacterData(out, line);
        out += "</par>\n";
    });
    for (const std::string& strName : vecFileNames) {
        out += "<par def='1'><attachmentref";
        AppendXmlAttribute(out, "name", strName);
        AppendXmlAttribute(out, "displayname", strName);
        out += "/></par>\n";
    }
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
                    const CStoredDocument& document)
{
    out += "<item name='$FILE' summary='true'><object><file hosttype='msdos' compression='none' "
           "flags='storedindoc' encoding='none'";
    AppendXmlAttribute(out, "name", strName);
    AppendXmlAttribute(out, "size", std::to_string(attachment.GetSize()));
    out += '>';
    AppendFileDatetime(out, "created", attachment.GetCreated(), document.Created);
    AppendFileDatetime(out, "modified", attachment.GetLastModified(), document.Modified);
    out += "<filedata>\n";
    AppendBase64(out, attachment.GetContent());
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

bool AppendDxlDocument(const CStoredDocument& document, std::string_view strFolderName, std::string& out,
                       std::string* pstrError)
{
    const bool bMimeBody = std::any_of(document.Items.begin(), document.Items.end(), IsHtmlBodyPiece);
    if (std::string strProblem = CheckDocument(document, strFolderName, bMimeBody); !strProblem.empty()) {
        if (pstrError)
            *pstrError = "document " + document.Unid + ": " + strProblem;
        return false;
    }
    const std::vector<std::string> vecFileNames =
        bMimeBody ? std::vector<std::string>{} : MakeFileItemNames(document.Attachments);

    out += "<document form='Memo'>\n";
    if (bMimeBody) {
        out += "<mime>";
        AppendXmlCData(out, BuildHtmlMimeStream(HtmlBodyAsUtf8(CollectHtmlBody(document)), document.Attachments,
                                                document.Unid));
        out += "</mime>\n";
    }
    // items and attachments in the order they were made
    size_t nItem = 0;
    size_t nAttachment = 0;
    while (nItem < document.Items.size() || nAttachment < document.Attachments.size()) {
        const bool bItemNext = nAttachment == document.Attachments.size()
            || (nItem < document.Items.size()
                && document.Items[nItem].GetPosition() < document.Attachments[nAttachment].GetPosition());
        if (!bItemNext) {
            if (!bMimeBody)
                AppendFileItem(out, document.Attachments[nAttachment], vecFileNames[nAttachment], document);
            ++nAttachment;
            continue;
        }
        const LNItem& item = document.Items[nItem++];
        if (bMimeBody && IsBodyItem(item))
            continue;  // the stream is the Body
        switch (item.GetKind()) {
        case LNITEMKIND_TEXT:
            if (IsBodyItem(item) && item.GetText().GetCount() == 1)
                AppendRichTextBody(out, item, vecFileNames);
            else
                AppendTextItem(out, item);
            break;
        case LNITEMKIND_TEXT_LIST:
        case LNITEMKIND_NONE:
            AppendTextItem(out, item);
            break;
        case LNITEMKIND_DATETIMES:
            AppendDatetimesItem(out, item);
            break;
        case LNITEMKIND_RAW:
            AppendRawItem(out, item);
            break;
        }
    }
    out += "<item";
    AppendXmlAttribute(out, "name", kDxlFolderItemName);
    out += "><text>";
    AppendXmlCharacterData(out, strFolderName);
    out += "</text></item>\n</document>\n";
    return true;
}
