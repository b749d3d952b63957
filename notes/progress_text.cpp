/*
 * Computes the remaining-time estimate and the progress text built from it, with the pace counted
 * only over the messages done in this run.
 */
#include "notes/progress_text.h"

#include <algorithm>
#include <cstdio>

std::optional<int64_t> EstimateSecondsLeft(int64_t nDone, int64_t nTotal, double dSeconds)
{
    // !(dSeconds > 0) also turns away a NaN time.
    if (nDone <= 0 || !(dSeconds > 0))
        return std::nullopt;
    const int64_t nLeft = std::max(nTotal, nDone) - nDone;
    // 10 done of 40 in 20 seconds: 20 × 30 / 10 + 0.5 gives 60.
    return static_cast<int64_t>(dSeconds * static_cast<double>(nLeft) / static_cast<double>(nDone) + 0.5);
}

std::string FormatDuration(int64_t nSeconds)
{
    // A negative duration shows as "0:00".
    const auto n = static_cast<long long>(std::max<int64_t>(nSeconds, 0));
    char szText[48];
    if (n >= 3600)
        std::snprintf(szText, sizeof szText, "%lld:%02lld:%02lld", n / 3600, n / 60 % 60, n % 60);
    else
        std::snprintf(szText, sizeof szText, "%lld:%02lld", n / 60, n % 60);
    return szText;
}

std::string FormatRunProgress(int64_t nDone, int64_t nTotal, double dSeconds, int64_t nDoneAtStart)
{
    std::string strText = std::to_string(nDone) + " of " + std::to_string(std::max(nTotal, nDone)) + " messages";
    // 100 done of 200 with 80 at start and 20 seconds: the pace is taken from 20 of 120, giving
    // 100 seconds, shown as "1:40".
    const int64_t nBefore = std::clamp<int64_t>(nDoneAtStart, 0, nDone);
    if (const std::optional<int64_t> nLeft = EstimateSecondsLeft(nDone - nBefore, nTotal - nBefore, dSeconds))
        strText += ", about " + FormatDuration(*nLeft) + " left";
    return strText;
}
