// The charset an HTML body declares for itself, and the body made to declare UTF-8
// once it has been decoded, so that nothing that reads it later decodes it twice.
#pragma once

#include "mail/mail_read_options.h"

#include <string>
#include <string_view>

class CMimeBody;

// The charset named by the first <meta charset=...> or <meta http-equiv=Content-Type
// content="...; charset=..."> among the first kHtmlCharsetScanBytes bytes of the
// HTML; empty when there is none. Works on any ASCII-compatible bytes.
[[nodiscard]] std::string FindHtmlMetaCharset(std::string_view html);

// How far FindHtmlMetaCharset looks: declarations belong in the head, and a browser
// stops looking after its first kilobyte; mail often puts styles first, so further.
inline constexpr size_t kHtmlCharsetScanBytes = 16384;

// The HTML with the value of every charset declaration of its <meta> tags (both
// forms) replaced by "utf-8"; everything else unchanged.
[[nodiscard]] std::u16string DeclareHtmlUtf8(std::u16string_view html);

// The text of an HTML body part: decoded by DecodeMailText with the part's declared
// charset, or, when it declares none that can be decoded (US-ASCII counts as none, and
// so does UTF-8 on bytes that are not), the charset of the HTML's own <meta>; then
// DeclareHtmlUtf8.
[[nodiscard]] std::u16string GetHtmlBodyText(const CMimeBody& part, const CMailReadOptions& options);

// The same rule for HTML bytes stored without a charset (only the <meta> can tell).
[[nodiscard]] std::u16string DecodeHtmlBytes(std::string_view html, const CMailReadOptions& options);
