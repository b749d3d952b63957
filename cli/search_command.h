// `search SOURCE_DIR TEXT [--all-files] [--only RELATIVE_FOLDER ...]`: the messages of
// the folders that convert would take, searched for TEXT in From, To, Subject and the
// body text, without regard to case or accents.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// Prints one line per hit on out, as list prints a message but with the message's
// path under SOURCE_DIR first (folder, "/", file name; a mailbox file's messages as
// "box.mbox/#3"), in the tree's order, and a summary line on err. Exit status
// kCliExitOk when every folder and message was read and the output written (whether
// or not anything was found), kCliExitFailure otherwise, kCliExitUsage for bad
// arguments, an empty TEXT or a SOURCE_DIR that is no folder.
[[nodiscard]] int RunSearchCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
