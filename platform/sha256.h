// SHA-256 of a byte string: the digest that identifies a message's bytes, so that a
// conversion run can tell a message it filed before from a new one.
#pragma once

#include <string>
#include <string_view>

// The 64 lower-case hex digits of the SHA-256 digest of bytes.
[[nodiscard]] std::string Sha256Hex(std::string_view bytes);
