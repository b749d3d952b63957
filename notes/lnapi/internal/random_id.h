#pragma once
// Random identifiers (document UNIDs, replica ids) from the kernel's random source.

#include <string>

// nBytes random bytes as upper case hexadecimal (2 * nBytes characters).
[[nodiscard]] std::string MakeRandomHexId(int nBytes);
