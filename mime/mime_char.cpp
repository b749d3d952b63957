#include "mime_char.h"

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToMimeLower(a[i]) != ToMimeLower(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimMimeSpace(std::string_view text)
{
    while (!text.empty() && IsMimeSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsMimeSpace(text.back())) text.remove_suffix(1);
    return text;
}
