/*
 * Gives the fixed list of code page choices, in the order they are offered: a label shown to the
 * user and the encoding name it stands for. The first entry has an empty name and stands for the
 * system default. The array is a function-local static, built on the first call and kept for the
 * life of the program, so the returned span stays valid and every call sees the same entries.
 */
#include "code_page_choices.h"

std::span<const CCodePageChoice> GetCodePageChoices()
{
    // Labels as the locale's code page would name them, so that a choice and the
    // environment read alike (cp949 rather than euc-kr: it is the superset Korean
    // mail programs write).
    static const CCodePageChoice kChoices[] = {
        {QStringLiteral("System default"), QString()},
        {QStringLiteral("Western European (windows-1252)"), QStringLiteral("windows-1252")},
        {QStringLiteral("Central European (windows-1250)"), QStringLiteral("windows-1250")},
        {QStringLiteral("Central European (ISO-8859-2)"), QStringLiteral("iso-8859-2")},
        {QStringLiteral("Cyrillic (windows-1251)"), QStringLiteral("windows-1251")},
        {QStringLiteral("Cyrillic (KOI8-R)"), QStringLiteral("koi8-r")},
        {QStringLiteral("Cyrillic (KOI8-U)"), QStringLiteral("koi8-u")},
        {QStringLiteral("Greek (windows-1253)"), QStringLiteral("windows-1253")},
        {QStringLiteral("Turkish (windows-1254)"), QStringLiteral("windows-1254")},
        {QStringLiteral("Hebrew (windows-1255)"), QStringLiteral("windows-1255")},
        {QStringLiteral("Arabic (windows-1256)"), QStringLiteral("windows-1256")},
        {QStringLiteral("Baltic (windows-1257)"), QStringLiteral("windows-1257")},
        {QStringLiteral("Vietnamese (windows-1258)"), QStringLiteral("windows-1258")},
        {QStringLiteral("Thai (windows-874)"), QStringLiteral("windows-874")},
        {QStringLiteral("Japanese (Shift_JIS)"), QStringLiteral("shift_jis")},
        {QStringLiteral("Japanese (EUC-JP)"), QStringLiteral("euc-jp")},
        {QStringLiteral("Korean (EUC-KR / cp949)"), QStringLiteral("cp949")},
        {QStringLiteral("Chinese Simplified (GB2312 / GBK)"), QStringLiteral("gbk")},
        {QStringLiteral("Chinese Simplified (GB18030)"), QStringLiteral("gb18030")},
        {QStringLiteral("Chinese Traditional (Big5)"), QStringLiteral("big5")},
    };
    // The array converts to a span over all 20 of its entries.
    return kChoices;
}
