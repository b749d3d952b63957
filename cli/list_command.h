// `list DIR`: the .eml files directly in a folder, one line per message, as the
// message list shows them.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

struct CMailSummary;

// A value as written in a list line: backslash as "\\", tab "\t", CR "\r", LF "\n".
[[nodiscard]] std::string EscapeListField(std::string_view utf8);

// File name, To, From, Subject, Date and "Yes" or "" (attachment mark), escaped and
// separated by tabs, without a line end. The file name is written as its bytes.
[[nodiscard]] std::string FormatListLine(std::string_view fileName, const CMailSummary& summary);

// True for a name that the listing takes as a message: it ends in ".eml", ASCII case
// ignored.
[[nodiscard]] bool HasEmlExtension(std::string_view fileName);

// The command: lines in name order (byte order) on out; each skipped entry named on
// err, then one summary line on err. Exit status 0 when the folder was listed (entries
// may have been skipped), 1 when it could not be listed, 2 for bad usage.
[[nodiscard]] int RunListCommand(std::span<const std::string> args, std::ostream& out,
                                 std::ostream& err);
