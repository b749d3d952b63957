// `dump DATABASE`: what a Notes database made by the converter holds, as text.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

// Longest text value dump shows in full; a longer one is cut there and its full size
// is given.
inline constexpr std::size_t kDumpValueChars = 160;

// A value as dump shows it: a JSON string of at most kDumpValueChars characters of the
// UTF-8 text (each ill-formed byte shown as U+FFFD), followed by " ... (N bytes)" when
// it was cut.
[[nodiscard]] std::string FormatDumpValue(std::string_view utf8);

// Title and replica id; then each folder (nesting as stored) with its documents, each
// document with its items in order (name, kind, value) and attachments (name, size);
// then the documents listed in no folder. Exit status kCliExitOk, kCliExitFailure when
// the database cannot be read (the reason on err), kCliExitUsage for bad usage.
[[nodiscard]] int RunDumpCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
