#include "mime_char.h"

#include <cstring>

std::string_view TrimMimeSpace(std::string_view text)
{
    while (!text.empty() && IsMimeSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsMimeSpace(text.back())) text.remove_suffix(1);
    return text;
}

const char* FindMimeBytes(const char* from, const char* end, std::string_view text)
{
    if (!from || end - from < static_cast<std::ptrdiff_t>(text.size())) return nullptr;
    if (text.empty()) return from;
    // The texts searched are short (a field's "=?") and so are the needles: finding the
    // first byte with memchr costs less than the set-up of a general substring search.
    const char* const pLast = end - text.size();
    for (const char* p = from; p <= pLast; ++p) {
        p = static_cast<const char*>(std::memchr(p, text.front(), static_cast<size_t>(pLast - p + 1)));
        if (!p) return nullptr;
        if (std::memcmp(p + 1, text.data() + 1, text.size() - 1) == 0) return p;
    }
    return nullptr;
}

const char* FindMimeCrLf(const char* from, const char* end)
{
    while (from && end - from >= 2) {
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(end - from - 1)));
        if (!cr) return nullptr;
        if (cr[1] == '\n') return cr;
        from = cr + 1;
    }
    return nullptr;
}
