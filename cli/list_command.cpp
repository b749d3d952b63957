#include "cli/list_command.h"

#include "cli/cli_command.h"

#include "foldertree/folder_listing.h"
#include "mail/eml_file.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"

#include "platform/utf_convert.h"

#include <cstring>
#include <map>
#include <ostream>
#include <vector>

namespace {

void AppendHexEscape(std::string& out, unsigned char c)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
}

} // namespace

std::string EscapeListField(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](size_t n) { return i + n < utf8.size() ? static_cast<unsigned char>(utf8[i + n]) : 0; };
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        case '\n': out += "\\n"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendHexEscape(out, c);
        } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            AppendHexEscape(out, next(1));  // a C1 control, U+0080 to U+009F
            ++i;
        } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
            out += next(2) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string FormatListLine(std::string_view fileName, const CMailSummary& summary)
{
    std::string line = EscapeListField(fileName);
    for (const std::u16string* pText :
         {&summary.ToText, &summary.FromText, &summary.SubjectText, &summary.DateText}) {
        line += '\t';
        line += EscapeListField(Utf16ToUtf8(*pText));
    }
    line += '\t';
    if (summary.HasAttachment)
        line += "Yes";
    return line;
}

int RunListCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        PrintCliError(err, "list", "expects exactly one DIR");
        return kCliExitUsage;
    }
    // The messages of a folder are what the folder tree and the conversion take:
    // regular files (or links to them) named *.eml; folders and FIFOs never are.
    std::vector<std::string> names;
    int nListError = 0;
    if (!ListEmlFiles(args[0], names, &nListError)) {
        PrintCliError(err, args[0], nListError != 0 ? std::strerror(nListError) : "could not be listed");
        return kCliExitFailure;
    }

    int64_t nListed = 0;
    std::map<std::string, int64_t> skippedByReason;
    for (const std::string& name : names) {
        const std::string path = JoinFolderPath(args[0], name);
        CEmlBuffer buffer;
        std::string strError;
        if (ReadEmlFile(path, buffer, &strError) != EmlReadStatus::Ok) {
            PrintCliError(err, path, strError);
            ++skippedByReason[strError];
            continue;
        }
        // the record holds what a line prints: the four headers and the attachment flag
        const CMailRecord record = BuildMailRecord(buffer.View(), GetSummaryNeeds());
        out << FormatListLine(name, BuildMailSummary(record)) << '\n';
        ++nListed;
    }
    const bool bWritten = CheckOutputWritten(out, err);

    int64_t nSkipped = 0;
    for (const auto& [reason, nCount] : skippedByReason)
        nSkipped += nCount;
    err << "Listed " << nListed << (nListed == 1 ? " message" : " messages") << ", skipped "
        << nSkipped;
    if (nSkipped > 0) {
        err << " (";
        bool bFirst = true;
        for (const auto& [reason, nCount] : skippedByReason) {
            err << (bFirst ? "" : ", ") << nCount << ' ' << reason;
            bFirst = false;
        }
        err << ')';
    }
    err << ".\n";
    // as inspect: every message that could not be read makes the status 1
    return nSkipped == 0 && bWritten ? kCliExitOk : kCliExitFailure;
}
