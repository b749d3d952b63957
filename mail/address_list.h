// An address-list header (To, Cc, Bcc) split into its addresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The entries of an address list, in order, split at the commas that separate
// addresses (RFC 5322): a comma inside a quoted string ("Sörensen, Jr." <a@b>), a
// comment or angle brackets does not split, and a group ("Team: a@b, c@d;") stays one
// entry. Each entry is unfolded (CR LF before white space removed) and trimmed of
// white space; empty entries are dropped. Works on any ASCII-compatible bytes.
[[nodiscard]] std::vector<std::string> SplitAddressList(std::string_view list);
