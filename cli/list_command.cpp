#include "cli/list_command.h"

#include "cli/cli_command.h"

#include "mime/eml_file.h"
#include "mime/mail_summary.h"
#include "mime/mime_char.h"

#include "platform/utf_convert.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string EscapeListField(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(c);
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

bool HasEmlExtension(std::string_view fileName)
{
    constexpr std::string_view kExtension = ".eml";
    return fileName.size() >= kExtension.size() &&
           EqualsNoCase(fileName.substr(fileName.size() - kExtension.size()), kExtension);
}

int RunListCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        PrintCliError(err, "list", "expects exactly one DIR");
        return kCliExitUsage;
    }
    const fs::path folder(args[0]);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        PrintCliError(err, args[0], ec.message());
        return kCliExitFailure;
    }
    // Names only: the messages themselves are read one at a time below.
    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (HasEmlExtension(name))
            names.push_back(std::move(name));
    }
    if (ec) {
        PrintCliError(err, args[0], ec.message());
        return kCliExitFailure;
    }
    std::sort(names.begin(), names.end());

    int64_t nListed = 0;
    std::map<std::string, int64_t> skippedByReason;
    for (const std::string& name : names) {
        const std::string path = (folder / name).string();
        CEmlBuffer buffer;
        std::string strError;
        if (ReadEmlFile(path, buffer, &strError) != EmlReadStatus::Ok) {
            PrintCliError(err, path, strError);
            ++skippedByReason[strError];
            continue;
        }
        const CMailSummary summary = BuildMailSummary(buffer.pData.get(), buffer.nLength);
        out << FormatListLine(name, summary) << '\n';
        ++nListed;
    }
    out.flush();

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
    return kCliExitOk;
}
