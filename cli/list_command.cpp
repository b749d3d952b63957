#include "cli/list_command.h"

#include "cli/cli_command.h"

#include "foldertree/message_scan.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"

#include "platform/utf_convert.h"

#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <ostream>

namespace {

void AppendHexEscape(std::string& out, unsigned char c)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
}

// Bytes that stand for themselves in a field: neither a control, nor the backslash,
// nor the first byte of a C1 control or of a layout control (IsLayoutControl) in UTF-8.
constexpr std::array<bool, 256> kPlainListBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x100; ++c)
        table[c] = c != 0x7F && c != '\\' && c != 0xC2 && c != 0xD8 && c != 0xE2;
    return table;
}();

// The code point of the two- or three-byte UTF-8 sequence at utf8[i], or 0 when
// there is none there.
char32_t MultiByteCodePointAt(std::string_view utf8, size_t i)
{
    const auto byte = [&](size_t n) { return i + n < utf8.size() ? static_cast<unsigned char>(utf8[i + n]) : 0u; };
    const auto isTail = [](unsigned b) { return (b & 0xC0) == 0x80; };
    if ((byte(0) & 0xE0) == 0xC0 && isTail(byte(1)))
        return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    if ((byte(0) & 0xF0) == 0xE0 && isTail(byte(1)) && isTail(byte(2)))
        return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return 0;
}

bool IsPlainListByte(unsigned char c)
{
    return kPlainListBytes[c];
}

void AppendListField(std::string& out, std::string_view utf8)
{
    size_t i = 0;
    while (i < utf8.size()) {
        // Most text is plain: it is copied a run at a time.
        const size_t nRunStart = i;
        while (i < utf8.size() && IsPlainListByte(static_cast<unsigned char>(utf8[i])))
            ++i;
        out.append(utf8.substr(nRunStart, i - nRunStart));
        if (i == utf8.size())
            break;
        const auto c = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](size_t n) { return i + n < utf8.size() ? static_cast<unsigned char>(utf8[i + n]) : 0; };
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                AppendHexEscape(out, c);
            } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
                AppendHexEscape(out, next(1));  // a C1 control, U+0080 to U+009F
                ++i;
            } else if (const char32_t cp = MultiByteCodePointAt(utf8, i); IsLayoutControl(cp)) {
                constexpr std::string_view kDigits = "0123456789ABCDEF";
                out += "\\u";
                for (int nShift = 12; nShift >= 0; nShift -= 4)
                    out += kDigits[(cp >> nShift) & 0xF];
                i += cp < 0x800 ? 1 : 2;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
}

} // namespace

std::string EscapeListField(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    AppendListField(out, utf8);
    return out;
}

std::string FormatListLine(std::string_view fileName, const CMailSummary& summary)
{
    std::string line;
    line.reserve(fileName.size() + 128);
    AppendListField(line, fileName);
    for (const std::u16string* pText :
         {&summary.ToText, &summary.FromText, &summary.SubjectText, &summary.DateText}) {
        line += '\t';
        AppendListField(line, Utf16ToUtf8(*pText));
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
    // regular files (or links to them) named *.eml; folders and FIFOs never are. A
    // mailbox file given in place of DIR lists its messages.
    CMessageScan scan;
    int nListError = 0;
    if (!scan.List(args[0], &nListError)) {
        PrintCliError(err, args[0], nListError != 0 ? std::strerror(nListError) : "could not be listed");
        return kCliExitFailure;
    }

    // The lines are made on the threads that read the messages; they still come out
    // in the names' order. The record holds what a line prints: the four headers and
    // the attachment flag.
    struct CListedMessage {
        std::size_t Index = 0;
        bool Read = false;
        std::string Text;  // the line when read, else why it could not be read
    };
    CMessageScanOptions options;
    options.Needs = GetSummaryNeeds();
    options.Read = MakeMailReadOptionsFromEnvironment();
    int64_t nListed = 0;
    std::map<std::string, int64_t> skippedByReason;
    (void)scan.RunMaking(
        options, {},
        [&](CScannedMessage&& message) {
            if (message.Failure)
                std::rethrow_exception(message.Failure);
            CListedMessage listed{message.Index, message.IsRead(), std::move(message.Error)};
            if (listed.Read)
                listed.Text = FormatListLine(scan.GetNames()[message.Index], BuildMailSummary(message.Record));
            return listed;
        },
        [&](CListedMessage&& listed, bool) {
            if (!listed.Read) {
                PrintCliError(err, scan.GetPath(listed.Index), listed.Text);
                ++skippedByReason[listed.Text];
                return true;
            }
            out << listed.Text << '\n';
            ++nListed;
            return true;
        });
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
