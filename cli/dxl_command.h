// `dxl DATABASE OUT_DIR`: a Notes database made by the converter as Domino XML files
// that a real Notes installation imports.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// One line per file written (name, document count, folder) and a closing count on out;
// each document that could not be exported, named with its reason, on err. Exit status
// kCliExitOk, kCliExitFailure when the database cannot be read, a file cannot be
// written or a document was left out, kCliExitUsage for bad usage.
[[nodiscard]] int RunDxlCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
