#pragma once
// What Open says about the files a filled tree left out: one log entry per folder
// that holds such files, worded as the conversion's run log words them, so that a
// user who sees fewer messages than files knows why before converting.

#include "log_entry.h"

#include <vector>

class CFolderTree;

// The entries of every item of tree, in the tree's order; empty when nothing was left
// out. By the tree's rule: files not named ".eml", or files that do not read as messages.
[[nodiscard]] std::vector<CLogEntry> ListSkippedFiles(const CFolderTree& tree);
