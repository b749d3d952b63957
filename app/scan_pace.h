#pragma once
// How the jobs that fill the message list from the message scan (a folder's listing,
// a search) pace what they hand the window: the scan's threads read ahead in runs,
// rows go in batches, and the caption changes at a pace a person can read.

#include "platform/in_order_work.h"

#include <QtGlobal>

#include <chrono>
#include <cstddef>

// How often the caption and the progress bar show the progress.
inline constexpr qint64 kScanProgressPeriodMs = 50;

// Rows go to the window in batches: one queued signal a row would cost the window's
// thread more than the row itself. A batch goes when it is full, when the next
// message is not ready yet (a slow message never holds back the rows before it), or
// when it is old enough that the list would seem to stand still.
inline constexpr std::size_t kScanBatchRows = 256;
inline constexpr qint64 kScanBatchPeriodMs = 20;

// How the scan's threads read ahead of the batches. Its worker, when it has had to
// wait for a block, goes on only once 32 blocks are made or 50 ms have passed, so
// the rows pass in runs rather than a block at a time.
inline constexpr CInOrderOptions kScanWork{.BlockSize = 128,
                                           .BlocksAhead = 64,
                                           .CallerMakes = false,
                                           .ResumeBlocks = 32,
                                           .ResumeWait = std::chrono::milliseconds(50)};
