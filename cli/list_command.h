// `list DIR`: the .eml files directly in a folder, one line per message, as the
// message list shows them.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

struct CMailSummary;

// A value as written in a list line: backslash as "\\", tab "\t", CR "\r", LF "\n",
// the other C0 and C1 controls and DEL as "\xHH", the line separators and bidirectional
// controls (IsLayoutControl) as "\uHHHH", so that a line on a terminal is one line that
// shows what it holds, in the order it holds it.
[[nodiscard]] std::string EscapeListField(std::string_view utf8);

// File name, To, From, Subject, Date and "Yes" or "" (attachment mark), escaped and
// separated by tabs, without a line end. The file name is written as its bytes.
[[nodiscard]] std::string FormatListLine(std::string_view fileName, const CMailSummary& summary);

// The command: the folder's message files (IsEmlFileName, regular files only, as the
// folder tree takes them), one line each in name order (byte order) on out; each file
// that could not be read named on err, then one summary line on err. Exit status, as
// for inspect: 0 when every message was listed, 1 when the folder could not be listed,
// a message could not be read or the output could not be written, 2 for bad usage.
[[nodiscard]] int RunListCommand(std::span<const std::string> args, std::ostream& out,
                                 std::ostream& err);
