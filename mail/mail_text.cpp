/*
 * Turns message bytes into UTF-16 and unfolds header values. DecodeMailText resolves the declared
 * charset once. That result decides whether the bytes are cut at their first NUL, and which
 * decoder may run after the UTF-8 check.
 */
#include "mail/mail_text.h"

#include "platform/charset_decoder.h"
#include "platform/utf_convert.h"

std::u16string DecodeMailText(std::string_view bytes, std::string_view declaredCharset,
                              const CMailReadOptions& options)
{
    const CResolvedCharset charset =
        declaredCharset.empty() ? CResolvedCharset() : ResolveCharset(declaredCharset);
    const bool bUtf16 = charset.Kind == ECharsetKind::Utf16 || charset.Kind == ECharsetKind::Utf16LE ||
                        charset.Kind == ECharsetKind::Utf16BE;
    // UTF-16 text carries zero bytes inside ordinary characters, so only other charsets are cut at
    // the first NUL.
    if (!bUtf16) {
        const size_t nNul = bytes.find('\0');
        if (nNul != std::string_view::npos)
            bytes = bytes.substr(0, nNul);
    }

    const CUtf8Scan scan = ScanUtf8(bytes);
    if (scan.Valid && scan.HasMultiByte)
        return Utf8ToUtf16(bytes);

    // When the declared charset fails to decode, the bytes fall through to the code-page steps
    // below.
    if (charset.Kind != ECharsetKind::Unknown && charset.Kind != ECharsetKind::Utf8 &&
        charset.Kind != ECharsetKind::UsAscii) {
        std::u16string text;
        if (DecodeCharset(bytes, charset, text))
            return text;
    }

    if (scan.HasMultiByte) {
        std::u16string text;
        if (options.AnsiCodePage.DecodeMultiByteStrictly(bytes, text))
            return text;
        return Utf8ToUtf16(bytes);
    }
    return options.AnsiCodePage.ToUtf16(bytes);
}

std::string UnfoldHeaderText(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Skipping CR here and LF with the loop's step leaves the space or tab: "a\r\n b" gives "a
        // b", while a CR LF that ends the value is kept.
        if (value[i] == '\r' && i + 2 < value.size() && value[i + 1] == '\n' &&
            (value[i + 2] == ' ' || value[i + 2] == '\t')) {
            ++i;
            continue;
        }
        result.push_back(value[i]);
    }
    return result;
}
