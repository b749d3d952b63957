// The one rule by which message bytes become wide text.
#pragma once

#include "mail/mail_read_options.h"

#include <string>
#include <string_view>

// Converts message bytes to UTF-16. The bytes end at their first NUL byte, except when
// the declared charset is UTF-16 (or UTF-16LE/BE), which is decoded over all bytes.
// The declared charset is a header field's encoded-word charset, a Content-Type
// charset parameter or an RFC 2231 parameter charset; empty when none. In order:
//  1. bytes that are valid UTF-8 holding at least one multi-byte sequence: UTF-8,
//     whatever was declared (mislabelled UTF-8 is common, other charsets practically
//     never form valid multi-byte UTF-8);
//  2. a declared charset we can decode, other than UTF-8 and US-ASCII: that charset
//     (ISO-8859-1 is read as Windows-1252, as browsers do);
//  3. at least one well-formed multi-byte UTF-8 sequence: the options' ANSI code page
//     when it is a multi-byte one that reads every byte (Korean or Chinese text often
//     holds byte pairs that happen to be UTF-8), else UTF-8, each ill-formed byte
//     becoming U+FFFD; otherwise the options' ANSI code page.
[[nodiscard]] std::u16string DecodeMailText(std::string_view bytes, std::string_view declaredCharset,
                                            const CMailReadOptions& options);

// Unfolds a header value for display: every CR LF followed by a space or a tab is
// removed (the space or tab stays). Other CR and LF bytes are kept.
[[nodiscard]] std::string UnfoldHeaderText(std::string_view value);
