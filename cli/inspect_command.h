// `inspect FILE...`: what the converter sees in a message, one JSON object per file.
#pragma once

#include "mail/eml_file.h"
#include "mail/mail_read_options.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

class CMimeMessage;

// The JSON object (one line, no line end) of a loaded message, read with options:
//   {"summary": {...}, "preview": {...}, "fields": [...], "parts": [...]}
// summary and preview are BuildMailSummary and BuildMailPreview; fields are the
// message's own header fields and parts every part in pre-order (the message first).
[[nodiscard]] std::string BuildInspectJson(const CMimeMessage& message, const CMailReadOptions& options);

// Reads a file by the rule of ReadEmlFile and builds its JSON. On failure json is
// empty and *pError (when given) holds the reason.
[[nodiscard]] EReadFileStatus InspectEmlFile(const std::string& path, const CMailReadOptions& options,
                                            std::string& json, std::string* pError = nullptr);

// The command, reading with the environment's options: one line per file on out; one line naming each failed file on err.
// Exit status 1 when any file failed, 2 without files.
[[nodiscard]] int RunInspectCommand(std::span<const std::string> args, std::ostream& out,
                                    std::ostream& err);
