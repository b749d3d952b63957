#include "cli/inspect_command.h"

#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/content_hash.h"

#include "mime/mail_summary.h"
#include "mime/mime_message.h"

#include <ostream>
#include <utility>
#include <vector>

namespace {

void AppendKey(std::string& out, const char* pKey)
{
    out.push_back('"');
    out += pKey;
    out += "\": ";
}

void AppendBool(std::string& out, bool bValue)
{
    out += bValue ? "true" : "false";
}

void AppendSummary(std::string& out, const CMailSummary& summary)
{
    out += '{';
    AppendKey(out, "to");
    AppendJsonString(out, summary.ToText);
    out += ", ";
    AppendKey(out, "from");
    AppendJsonString(out, summary.FromText);
    out += ", ";
    AppendKey(out, "subject");
    AppendJsonString(out, summary.SubjectText);
    out += ", ";
    AppendKey(out, "date");
    AppendJsonString(out, summary.DateText);
    out += ", ";
    AppendKey(out, "has_attachment");
    AppendBool(out, summary.HasAttachment);
    out += '}';
}

void AppendPreview(std::string& out, const CMailPreview& preview)
{
    out += '{';
    AppendKey(out, "plain");
    AppendJsonString(out, preview.PlainText);
    out += ", ";
    AppendKey(out, "html");
    AppendJsonString(out, preview.HtmlText);
    out += ", ";
    AppendKey(out, "attachments");
    AppendJsonString(out, preview.AttachmentNames);
    out += '}';
}

void AppendFields(std::string& out, const CMimeHeader& header)
{
    out += '[';
    bool bFirst = true;
    for (const CMimeHeaderField& field : header.GetFields()) {
        if (!bFirst)
            out += ", ";
        bFirst = false;
        out += '{';
        AppendKey(out, "name");
        AppendJsonByteString(out, field.GetFieldName());
        out += ", ";
        AppendKey(out, "value");
        AppendJsonByteString(out, field.GetValue());
        out += ", ";
        AppendKey(out, "charset");
        AppendJsonByteString(out, field.GetCharset());
        out += '}';
    }
    out += ']';
}

void AppendPart(std::string& out, const CMimeBody& part, int nDepth)
{
    const CMimeHeaderField* pType = part.FindField("Content-Type");
    const std::string_view content = part.GetContentView();
    out += '{';
    AppendKey(out, "depth");
    out += std::to_string(nDepth);
    out += ", ";
    AppendKey(out, "type");
    AppendJsonByteString(out, pType ? std::string_view(pType->GetValue()) : std::string_view());
    out += ", ";
    AppendKey(out, "media");
    out += std::to_string(static_cast<int>(part.GetMediaType()));
    out += ", ";
    AppendKey(out, "text");
    AppendBool(out, part.IsText());
    out += ", ";
    AppendKey(out, "attachment");
    AppendBool(out, part.IsAttachment());
    out += ", ";
    AppendKey(out, "name");
    AppendJsonByteString(out, part.GetName());
    out += ", ";
    AppendKey(out, "content_length");
    out += std::to_string(part.GetContentLength());
    out += ", ";
    AppendKey(out, "content_fnv1a64");
    out += '"';
    out += FormatHex64(HashFnv1a64(content));
    out += "\", ";
    AppendKey(out, "children");
    out += std::to_string(part.GetChildren().size());
    out += '}';
}

// Pre-order without recursion, so the listing's depth never depends on the stack.
void AppendParts(std::string& out, const CMimeBody& message)
{
    out += '[';
    std::vector<std::pair<const CMimeBody*, int>> pending{{&message, 0}};
    bool bFirst = true;
    while (!pending.empty()) {
        const auto [pPart, nDepth] = pending.back();
        pending.pop_back();
        if (!bFirst)
            out += ", ";
        bFirst = false;
        AppendPart(out, *pPart, nDepth);
        const auto& children = pPart->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(it->get(), nDepth + 1);
    }
    out += ']';
}

} // namespace

std::string BuildInspectJson(const CMimeMessage& message)
{
    std::string out;
    out += '{';
    AppendKey(out, "summary");
    AppendSummary(out, BuildMailSummary(message));
    out += ", ";
    AppendKey(out, "preview");
    AppendPreview(out, BuildMailPreview(message));
    out += ", ";
    AppendKey(out, "fields");
    AppendFields(out, message);
    out += ", ";
    AppendKey(out, "parts");
    AppendParts(out, message);
    out += '}';
    return out;
}

EmlReadStatus InspectEmlFile(const std::string& path, std::string& json, std::string* pError)
{
    json.clear();
    CEmlBuffer buffer;
    const EmlReadStatus status = ReadEmlFile(path, buffer, pError);
    if (status != EmlReadStatus::Ok)
        return status;
    CMimeMessage message;
    // What does not parse is shown as far as it was loaded, as the message list does.
    (void)message.Load(buffer.pData.get(), buffer.nLength);
    json = BuildInspectJson(message);
    return status;
}

int RunInspectCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintCliError(err, "inspect", "no FILE given");
        return kCliExitUsage;
    }
    bool bAnyFailed = false;
    std::string json;
    for (const std::string& path : args) {
        std::string strError;
        if (InspectEmlFile(path, json, &strError) != EmlReadStatus::Ok) {
            PrintCliError(err, path, strError);
            bAnyFailed = true;
            continue;
        }
        out << json << '\n';
    }
    out.flush();
    return bAnyFailed ? kCliExitFailure : kCliExitOk;
}
