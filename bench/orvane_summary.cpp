/*
 * Reads one .eml file into the product's mail summary and moves its fields into the shared
 * comparison record.
 */
#include "orvane_summary.h"

#include "mail/eml_file.h"
#include "mail/mail_read_options.h"
#include "mail/mail_summary.h"

#include <utility>

bool SummarizeWithOrvane(const std::string& path, CBenchSummary& out)
{
    // Cleared first, so a failed read leaves no fields from the previous file.
    out = CBenchSummary{};
    CEmlBuffer buffer;
    if (ReadEmlFile(path, buffer) != EReadFileStatus::Ok)
        return false;
    CMailSummary summary = BuildMailSummary(buffer.Data.get(), buffer.Length, CMailReadOptions());
    // moves, not copies: the comparison record costs ours nothing measurable
    out.ToText = std::move(summary.ToText);
    out.FromText = std::move(summary.FromText);
    out.SubjectText = std::move(summary.SubjectText);
    out.HasAttachment = summary.HasAttachment;
    out.DateText = std::move(summary.DateText);
    return true;
}
