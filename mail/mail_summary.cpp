#include "mail/mail_summary.h"

#include "mail/mail_parts.h"
#include "mail/mail_text.h"
#include "mime/mime_char.h"
#include "mime/mime_message.h"

#include "platform/ansi_code_page.h"

#include <vector>

std::u16string GetDeclaredContentType(const CMimeBody& part)
{
    std::u16string declared;
    for (const CMimeHeaderField& field : part.GetFields()) {
        if (EqualsNoCase(field.GetFieldName(), "content-type"))
            declared = AnsiToUtf16(field.GetPlainValue());
    }
    return declared;
}

std::u16string GetHeaderDisplayText(const CMimeBody& part, const char* pFieldName)
{
    const CMimeHeaderField* pField = part.FindField(pFieldName);
    if (!pField)
        return {};
    return DecodeMailText(UnfoldHeaderText(pField->GetValue()), pField->GetCharset());
}

CMailSummary BuildMailSummary(const CMimeBody& message)
{
    CMailSummary summary;
    summary.ToText = GetHeaderDisplayText(message, "To");
    summary.FromText = GetHeaderDisplayText(message, "From");
    summary.SubjectText = GetHeaderDisplayText(message, "Subject");
    summary.DateText = GetHeaderDisplayText(message, "Date");

    std::vector<const CMimeBody*> leaves;
    message.CollectLeafParts(leaves);
    for (const CMimeBody* pPart : leaves) {
        if (pPart->IsAttachment()) {
            summary.HasAttachment = true;
            break;
        }
    }
    return summary;
}

CMailPreview BuildMailPreview(const CMimeBody& message)
{
    CMailPreview preview;
    CMailBodies bodies = BuildMailBodies(message);
    preview.PlainText = std::move(bodies.PlainText);
    preview.HtmlText = std::move(bodies.HtmlText);

    std::vector<const CMimeBody*> leaves;
    message.CollectLeafParts(leaves);
    std::u16string names;
    for (const CMimeBody* pPart : leaves) {
        if (IsBodyTextPart(*pPart) || !pPart->IsAttachment())
            continue;
        names += GetAttachmentDisplayName(*pPart);
        names += u',';
    }
    while (!names.empty() && names.back() == u',')
        names.pop_back();
    preview.AttachmentNames = std::move(names);
    return preview;
}

CMailSummary BuildMailSummary(const char* pData, int64_t nLength)
{
    CMimeMessage message;
    // A message that does not parse completely still shows what was loaded.
    (void)message.Load(pData, nLength);
    return BuildMailSummary(message);
}

CMailPreview BuildMailPreview(const char* pData, int64_t nLength)
{
    CMimeMessage message;
    (void)message.Load(pData, nLength);
    return BuildMailPreview(message);
}
