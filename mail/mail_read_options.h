// How messages are read: the settings a reader of messages chooses once and hands
// down to every rule that turns message bytes into text. Nothing below the caller
// reads a process-wide setting, so readers in one process may read differently.
#pragma once

#include "mail/eml_file.h"
#include "platform/ansi_code_page.h"

#include <cstdint>

struct CMailReadOptions {
    // The charset of bytes that are not UTF-8 and declare no charset (DecodeMailText).
    CAnsiCodePage AnsiCodePage;
    // Message files above this size are refused (TooLarge) by the readers that take
    // these options, rather than risking the memory of the machine.
    int64_t MaxFileSize = kMaxEmlFileSize;
};

// The options the user's environment asks for: the ANSI code page of
// kAnsiCodePageVariable, else of the locale (CAnsiCodePage::FromEnvironment). The
// command line and the window read messages with these.
[[nodiscard]] CMailReadOptions MakeMailReadOptionsFromEnvironment();
