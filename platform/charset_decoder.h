#pragma once
// Decoding of bytes in a charset that a message declares (a Content-Type charset
// parameter, the charset of an encoded word, an RFC 2231 parameter charset).
//
// Labels are matched the way browsers match them: ASCII case and white space at both
// ends do not matter, an RFC 2231 language suffix ("utf-8*en") is dropped, and the
// labels of ISO-8859-1 and US-ASCII decode as Windows-1252, which is what mail so
// labelled really holds. UTF-8 and UTF-16 (LE, BE, or by byte-order mark) are decoded
// here; every other charset goes through the C library's iconv.

#include <string>
#include <string_view>

enum class ECharsetKind {
    Unknown,      // empty, malformed, or a charset the C library does not have
    Windows1252,  // windows-1252 and the labels decoded as it (iso-8859-1, latin1...)
    UsAscii,      // the labels of US-ASCII; decoded as Windows-1252 too
    Utf8,
    Utf16,        // byte-order mark decides; little-endian without one
    Utf16LE,
    Utf16BE,
    Iconv,        // anything else the C library can decode
};

struct CResolvedCharset {
    ECharsetKind Kind = ECharsetKind::Unknown;
    std::string IconvName;  // set for ECharsetKind::Iconv only
};

// Trimmed, lower-cased label without an RFC 2231 "*language" suffix.
[[nodiscard]] std::string NormalizeCharsetLabel(std::string_view label);

// Resolves a label; ECharsetKind::Iconv is returned only after the C library accepted
// the name.
[[nodiscard]] CResolvedCharset ResolveCharset(std::string_view label);

// Decodes all bytes (NUL bytes included) into out, replacing what out held. Bytes that
// are not valid in the charset become U+FFFD and decoding goes on after them. Returns
// false, leaving out empty, when the charset is unknown.
[[nodiscard]] bool DecodeCharset(std::string_view bytes, const CResolvedCharset& charset,
                                 std::u16string& out);
[[nodiscard]] bool DecodeCharset(std::string_view bytes, std::string_view label,
                                 std::u16string& out);
