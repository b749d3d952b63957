// The content fingerprint that `inspect` prints for each part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
[[nodiscard]] uint64_t HashFnv1a64(std::string_view bytes);

// 16 lower-case hex digits.
[[nodiscard]] std::string FormatHex64(uint64_t value);
