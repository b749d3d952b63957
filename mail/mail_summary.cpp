#include "mail/mail_summary.h"

#include "mail/mail_parts.h"
#include "mail/mail_record.h"
#include "mime/mime_body.h"

#include <utility>

CMailRecordNeeds GetSummaryNeeds()
{
    return {};
}

CMailRecordNeeds GetPreviewNeeds()
{
    CMailRecordNeeds needs;
    needs.Parts = {.PlainText = true, .HtmlText = true, .Attachments = true};
    return needs;
}

CMailSummary BuildMailSummary(const CMailRecord& record)
{
    CMailSummary summary;
    summary.ToText = record.To.value_or(std::u16string());
    summary.FromText = record.From.value_or(std::u16string());
    summary.SubjectText = record.Subject.value_or(std::u16string());
    summary.DateText = record.Date.value_or(std::u16string());
    summary.HasAttachment = record.HasAttachment;
    return summary;
}

CMailPreview BuildMailPreview(const CMailRecord& record)
{
    CMailPreview preview;
    preview.PlainText = record.Bodies.PlainText;
    preview.HtmlText = record.Bodies.HtmlText;
    std::u16string names;
    for (const CMailAttachment& attachment : record.Attachments) {
        if (!attachment.Listed)
            continue;
        // a name is shown as far as its first U+0000
        names.append(attachment.Name, 0, attachment.Name.find(u'\0'));
        names += u',';
    }
    while (!names.empty() && names.back() == u',')
        names.pop_back();
    preview.AttachmentNames = std::move(names);
    return preview;
}

CMailSummary BuildMailSummary(const CMimeBody& message)
{
    return BuildMailSummary(BuildMailRecord(message, GetSummaryNeeds()));
}

CMailPreview BuildMailPreview(const CMimeBody& message)
{
    return BuildMailPreview(BuildMailRecord(message, GetPreviewNeeds()));
}

CMailSummary BuildMailSummary(const char* pData, int64_t nLength)
{
    return BuildMailSummary(BuildMailRecord({pData, static_cast<size_t>(nLength)}, GetSummaryNeeds()));
}

CMailPreview BuildMailPreview(const char* pData, int64_t nLength)
{
    return BuildMailPreview(BuildMailRecord({pData, static_cast<size_t>(nLength)}, GetPreviewNeeds()));
}
