// Our side of the MIME benchmark: the product's ReadEmlFile + BuildMailSummary, called
// exactly as the message list calls them for each file.
#pragma once

#include "gmime_summary.h"

#include <string>

// Reads and summarises one file; false (out cleared) when ReadEmlFile fails.
[[nodiscard]] bool SummarizeWithOrvane(const std::string& path, CBenchSummary& out);
