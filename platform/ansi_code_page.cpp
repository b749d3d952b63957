#include "platform/ansi_code_page.h"

#include "platform/charset_decoder.h"
#include "platform/windows_1252.h"

#include <atomic>
#include <mutex>

namespace {

// The default is read without locking; another code page is looked up under the lock.
std::atomic<bool> g_bAnsiIsWindows1252{true};
std::mutex g_ansiMutex;
CResolvedCharset g_ansiCharset{CharsetKind::Windows1252, {}};
std::string g_strAnsiLabel{kDefaultAnsiCodePage};

} // namespace

bool SetAnsiCodePage(std::string_view label)
{
    CResolvedCharset charset = ResolveCharset(label);
    switch (charset.Kind) {
    case CharsetKind::Unknown:
    case CharsetKind::Utf16:
    case CharsetKind::Utf16LE:
    case CharsetKind::Utf16BE:
        return false;
    default:
        break;
    }
    const std::lock_guard lock(g_ansiMutex);
    g_bAnsiIsWindows1252 = charset.Kind == CharsetKind::Windows1252;
    g_ansiCharset = std::move(charset);
    g_strAnsiLabel = NormalizeCharsetLabel(label);
    return true;
}

std::string GetAnsiCodePage()
{
    const std::lock_guard lock(g_ansiMutex);
    return g_strAnsiLabel;
}

std::u16string AnsiToUtf16(std::string_view bytes)
{
    if (g_bAnsiIsWindows1252)
        return Windows1252ToUtf16(bytes);
    CResolvedCharset charset;
    {
        const std::lock_guard lock(g_ansiMutex);
        charset = g_ansiCharset;
    }
    std::u16string out;
    if (!DecodeCharset(bytes, charset, out))
        return Windows1252ToUtf16(bytes);
    return out;
}
