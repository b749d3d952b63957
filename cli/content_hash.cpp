/*
 * Computes the 64-bit FNV-1a hash of a byte string and formats a 64-bit value as fixed-width
 * lower-case hex.
 */
#include "cli/content_hash.h"

uint64_t HashFnv1a64(std::string_view bytes)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string FormatHex64(uint64_t value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Filling a string of 16 zeros from the right keeps leading zeros: 0x1f gives
    // "000000000000001f".
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kHex[value & 0xF];
        value >>= 4;
    }
    return text;
}
