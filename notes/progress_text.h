// The progress of a conversion run as people read it: messages done of the total and,
// once a pace can be taken, the time left at that pace. The window's progress bar and
// caption and the command line's progress line all show this text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Seconds left when nDone of nTotal messages took dSeconds, at that pace, rounded;
// no value before the first message is done or while no time has passed. A total
// below nDone (files added since the count) counts as nDone.
[[nodiscard]] std::optional<int64_t> EstimateSecondsLeft(int64_t nDone, int64_t nTotal, double dSeconds);

// "M:SS", or "H:MM:SS" from one hour on.
[[nodiscard]] std::string FormatDuration(int64_t nSeconds);

// "12 of 40 messages", with ", about 0:05 left" once EstimateSecondsLeft has a value.
// nDoneAtStart of nDone were done before the dSeconds began (by an earlier run that
// is being resumed): the pace is taken from the others.
[[nodiscard]] std::string FormatRunProgress(int64_t nDone, int64_t nTotal, double dSeconds,
                                            int64_t nDoneAtStart = 0);
