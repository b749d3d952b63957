/*
 * Makes the message list's rows and the preview's data from mail records. The needs functions tell
 * BuildMailRecord what each view must read: the summary only the header texts and the attachment
 * flag, the preview also plain and HTML text and the attachments. The overloads over a loaded
 * message or over raw bytes build a temporary record with those needs and convert it, copying
 * every text out before the record is destroyed.
 */
#include "mail/mail_summary.h"

#include "mail/attachment_naming.h"
#include "mail/mail_parts.h"
#include "mail/mail_record.h"
#include "mime/mime_body.h"

#include <utility>

CMailRecordNeeds GetSummaryNeeds()
{
    // All needs false: only the texts and the flag BuildMailRecord always reads.
    return {};
}

CMailRecordNeeds GetPreviewNeeds()
{
    CMailRecordNeeds needs;
    // HtmlBytes is not asked for: the preview shows the wide HTML text.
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
    // Names are joined by a comma with no space; no attachments give an empty text.
    for (const std::u16string& strName : MakeAttachmentNames(record.Attachments)) {
        if (!names.empty())
            names += u',';
        names += strName;
    }
    preview.AttachmentNames = std::move(names);
    return preview;
}

CMailSummary BuildMailSummary(const CMimeBody& message, const CMailReadOptions& options)
{
    // The record is built over the caller's message, so its Message stays null and nothing here
    // outlives the call.
    return BuildMailSummary(BuildMailRecord(message, GetSummaryNeeds(), options));
}

CMailPreview BuildMailPreview(const CMimeBody& message, const CMailReadOptions& options)
{
    return BuildMailPreview(BuildMailRecord(message, GetPreviewNeeds(), options));
}

CMailSummary BuildMailSummary(const char* pData, int64_t nLength, const CMailReadOptions& options)
{
    return BuildMailSummary(BuildMailRecord({pData, static_cast<size_t>(nLength)}, GetSummaryNeeds(), options));
}

CMailPreview BuildMailPreview(const char* pData, int64_t nLength, const CMailReadOptions& options)
{
    return BuildMailPreview(BuildMailRecord({pData, static_cast<size_t>(nLength)}, GetPreviewNeeds(), options));
}
