/*
 * Converts between UTF-8 and UTF-16 without ever failing. DecodeUtf8Sequence checks and decodes
 * one sequence. ScanUtf8 and AppendUtf8AsUtf16 both step through the bytes with it and treat a
 * byte that starts nothing in the same way, as one U+FFFD and a one-byte step, so the scan's unit
 * count matches the converted length. In the other direction Utf16ToUtf8 joins surrogate pairs and
 * passes each code point to WriteCodePointAsUtf8, which AppendCodePointAsUtf8 also uses.
 */
#include "platform/utf_convert.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at p (1 to 4) and its code point, or 0 when
// the byte at p does not start one. Follows the table of well-formed byte sequences of
// the Unicode standard, so overlong forms, surrogates and values above U+10FFFF are
// ill-formed.
int DecodeUtf8Sequence(const unsigned char* p, const unsigned char* pEnd, char32_t& cp)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    const int64_t nLeft = pEnd - p;
    auto isTrail = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    // C0 and C1 are left out because they could only start overlong two-byte forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (nLeft < 2 || !isTrail(p[1]))
            return 0;
        cp = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (nLeft < 3)
            return 0;
        // The second byte's range does the checks the first byte alone cannot: after E0 it rules
        // out overlong forms below U+0800, and after ED it rules out the surrogates U+D800 to
        // U+DFFF.
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (p[1] < lo || p[1] > hi || !isTrail(p[2]))
            return 0;
        // E.g. E2 82 AC: (0x2 << 12) | (0x02 << 6) | 0x2C gives U+20AC.
        cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (nLeft < 4)
            return 0;
        // After F0 the range rules out forms below U+10000, and after F4 it rules out values above
        // U+10FFFF.
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < lo || p[1] > hi || !isTrail(p[2]) || !isTrail(p[3]))
            return 0;
        cp = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
             (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Writes cp (a surrogate or a value past U+10FFFF as U+FFFD) at p; returns the end.
char* WriteCodePointAsUtf8(char32_t cp, char* p)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = kReplacement;
    if (cp < 0x80) {
        *p++ = char(cp);
    } else if (cp < 0x800) {
        *p++ = char(0xC0 | (cp >> 6));
        *p++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = char(0xE0 | (cp >> 12));
        *p++ = char(0x80 | ((cp >> 6) & 0x3F));
        *p++ = char(0x80 | (cp & 0x3F));
    } else {
        *p++ = char(0xF0 | (cp >> 18));
        *p++ = char(0x80 | ((cp >> 12) & 0x3F));
        *p++ = char(0x80 | ((cp >> 6) & 0x3F));
        *p++ = char(0x80 | (cp & 0x3F));
    }
    return p;
}

} // namespace

CUtf8Scan ScanUtf8(std::string_view bytes)
{
    CUtf8Scan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* pEnd = p + bytes.size();
    while (p < pEnd) {
        if (*p < 0x80) {
            ++p;
            ++scan.Utf16Units;
            continue;
        }
        char32_t cp = 0;
        const int n = DecodeUtf8Sequence(p, pEnd, cp);
        if (n == 0) {
            scan.Valid = false;
            // Only one byte is skipped, so the byte after a broken start is read again: E2 41
            // counts U+FFFD and "A", two units.
            ++p;
            ++scan.Utf16Units;
            continue;
        }
        scan.HasMultiByte = true;
        scan.Utf16Units += cp >= 0x10000 ? 2 : 1;
        p += n;
    }
    return scan;
}

void AppendUtf8AsUtf16(std::string_view bytes, std::u16string& out)
{
    // One byte never yields more than one unit (four bytes yield at most two), so the byte count
    // is enough room.
    out.reserve(out.size() + bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* pEnd = p + bytes.size();
    while (p < pEnd) {
        if (*p < 0x80) {
            out.push_back(char16_t(*p++));
            continue;
        }
        char32_t cp = 0;
        const int n = DecodeUtf8Sequence(p, pEnd, cp);
        if (n == 0) {
            out.push_back(kReplacement);
            ++p;
            continue;
        }
        if (cp >= 0x10000) {
            // E.g. U+1F600: 0xF600 splits into 0x3D and 0x200, giving D83D DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        p += n;
    }
}

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    std::u16string out;
    AppendUtf8AsUtf16(bytes, out);
    return out;
}

void AppendCodePointAsUtf8(char32_t cp, std::string& out)
{
    char bytes[4];
    // Four bytes hold the longest form WriteCodePointAsUtf8 writes.
    out.append(bytes, WriteCodePointAsUtf8(cp, bytes));
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    // Three bytes at most for each unit: a pair's four bytes come from two units.
    std::string out(text.size() * 3, '\0');
    char* p = out.data();
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // This is the reverse of the split: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600. A high surrogate with no low one after it stays a single unit and is written as
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        p = WriteCodePointAsUtf8(cp, p);
    }
    // Drops the unused part of the three-bytes-per-unit allocation.
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}
