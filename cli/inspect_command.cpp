/*
 * Builds the inspect command's JSON for a message. Summary and preview come from one mail record,
 * followed by the message's header fields and every MIME part in pre-order with its depth and a
 * hash of its content. InspectEmlFile reads a file into a buffer, loads it whatever the parse
 * result, and builds the JSON. RunInspectCommand does this for each argument, reusing one string,
 * and goes on after a file fails.
 */
#include "cli/inspect_command.h"

#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/content_hash.h"

#include "mail/mail_record.h"
#include "mail/mail_summary.h"
#include "mime/mime_message.h"

#include <ostream>
#include <utility>
#include <vector>

namespace {

void AppendSummary(std::string& out, const CMailSummary& summary)
{
    CJsonObjectWriter(out)
        .Text("to", summary.ToText)
        .Text("from", summary.FromText)
        .Text("subject", summary.SubjectText)
        .Text("date", summary.DateText)
        .Bool("has_attachment", summary.HasAttachment)
        .Close();
}

void AppendPreview(std::string& out, const CMailPreview& preview)
{
    CJsonObjectWriter(out)
        .Text("plain", preview.PlainText)
        .Text("html", preview.HtmlText)
        .Text("attachments", preview.AttachmentNames)
        .Close();
}

void AppendFields(std::string& out, const CMimeHeader& header)
{
    out += '[';
    bool bFirst = true;
    for (const CMimeHeaderField& field : header.GetFields()) {
        if (!bFirst)
            out += ", ";
        bFirst = false;
        // Name, value and charset are written as the header holds their bytes, with no decoding.
        CJsonObjectWriter(out)
            .Bytes("name", field.GetFieldName())
            .Bytes("value", field.GetValue())
            .Bytes("charset", field.GetCharset())
            .Close();
    }
    out += ']';
}

void AppendPart(std::string& out, const CMimeBody& part, int nDepth)
{
    // A part without a Content-Type field gets an empty "type".
    const CMimeHeaderField* pType = part.FindField("Content-Type");
    CJsonObjectWriter(out)
        .Int("depth", nDepth)
        .Bytes("type", pType ? std::string_view(pType->GetValue()) : std::string_view())
        .Int("media", static_cast<int>(part.GetMediaType()))
        .Bool("text", part.IsText())
        .Bool("attachment", part.IsAttachment())
        .Bytes("name", part.GetName())
        .Int("content_length", part.GetContentLength())
        .Ascii("content_fnv1a64", FormatHex64(HashFnv1a64(part.GetContentView())))
        .Int("children", static_cast<int64_t>(part.GetChildren().size()))
        .Close();
}

// Pre-order without recursion, so the listing's depth never depends on the stack.
void AppendParts(std::string& out, const CMimeBody& message)
{
    out += '[';
    // A stack of (part, depth) pairs, starting with the message itself at depth 0.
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
        // Children are pushed last first, so the first child is popped next and the order is
        // pre-order. Example: a message with children A and B, where A has A1, lists message (0),
        // A (1), A1 (2), B (1).
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(it->get(), nDepth + 1);
    }
    out += ']';
}

} // namespace

std::string BuildInspectJson(const CMimeMessage& message, const CMailReadOptions& options)
{
    std::string out;
    // Each Member call gives the string where that member's nested value is appended, so the
    // Append helpers write straight into this object.
    CJsonObjectWriter writer(out);
    // one record gives both views
    const CMailRecord record = BuildMailRecord(message, GetPreviewNeeds(), options);
    AppendSummary(writer.Member("summary"), BuildMailSummary(record));
    AppendPreview(writer.Member("preview"), BuildMailPreview(record));
    AppendFields(writer.Member("fields"), message);
    AppendParts(writer.Member("parts"), message);
    writer.Close();
    return out;
}

EReadFileStatus InspectEmlFile(const std::string& path, const CMailReadOptions& options, std::string& json,
                               std::string* pError)
{
    // Cleared before any read, so json is empty on every failing return.
    json.clear();
    CEmlBuffer buffer;
    const EReadFileStatus status = ReadEmlFile(path, buffer, pError);
    if (status != EReadFileStatus::Ok)
        return status;
    CMimeMessage message;
    // What does not parse is shown as far as it was loaded, as the message list does.
    (void)message.Load(buffer.Data.get(), buffer.Length);
    json = BuildInspectJson(message, options);
    return status;
}

int RunInspectCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintCliError(err, "inspect", "no FILE given");
        return kCliExitUsage;
    }
    const CMailReadOptions options = MakeMailReadOptionsFromEnvironment();
    bool bAnyFailed = false;
    std::string json;
    for (const std::string& path : args) {
        std::string strError;
        if (InspectEmlFile(path, options, json, &strError) != EReadFileStatus::Ok) {
            PrintCliError(err, path, strError);
            bAnyFailed = true;
            continue;
        }
        out << json << '\n';
    }
    const bool bWritten = CheckOutputWritten(out, err);
    // Any failed file or an unwritten output gives kCliExitFailure. The case with no files
    // returned kCliExitUsage earlier.
    return bAnyFailed || !bWritten ? kCliExitFailure : kCliExitOk;
}
