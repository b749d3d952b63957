#include "row_hand_over.h"

#include <algorithm>

namespace {

void RelaxCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until fnDone gives true or the limit passes; true when it did.
template <typename Fn>
bool SpinUntil(std::chrono::microseconds limit, Fn&& fnDone)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        // The clock is read between short runs of checks: reading it costs more than a check.
        for (int i = 0; i < 32; ++i) {
            if (fnDone())
                return true;
            RelaxCpu();
        }
        if (Clock::now() >= end)
            return fnDone();
    }
}

} // namespace

bool CRowHandOver::CSpinPolicy::ShouldSpin()
{
    if (m_nCredit > 0)
        return true;
    if (++m_nSkipped < kRetryAfter)
        return false;
    m_nSkipped = 0;
    m_nCredit = 1;
    return true;
}

void CRowHandOver::CSpinPolicy::Report(bool bSucceeded)
{
    m_nCredit = bSucceeded ? std::min(m_nCredit + 1, kMaxCredit) : m_nCredit - 2;
}

void CRowHandOver::Hand(void* pApply, void (*pfnApply)(void*), ENextRow eNext,
                        const std::function<void()>& fnPostTaker)
{
    std::unique_lock lock(m_mtxSlot);
    m_cvRowTaken.wait(lock, [this] { return m_pUpdate == nullptr; });
    m_pUpdate = pApply;
    m_pfnRunUpdate = pfnApply;
    m_eNextRow = eNext;
    m_bSlotFull.store(true, std::memory_order_release);
    // A taker that is already running may take the row at once; one that first has
    // to come through the window's event queue will not, so no spin waits for it.
    const bool bTakerRunning = m_bTakerPosted;
    if (bTakerRunning) {
        m_cvRowHanded.notify_one();
    } else {
        m_bTakerPosted = true;
        fnPostTaker();
    }
    if (bTakerRunning && m_spinWorker.ShouldSpin()) {
        lock.unlock();
        const auto isTaken = [this] { return !m_bSlotFull.load(std::memory_order_acquire); };
        m_spinWorker.Report(SpinUntil(kWorkerSpinLimit, isTaken));
        lock.lock();
    }
    m_cvRowTaken.wait(lock, [&] { return m_pUpdate != pApply; });
}

CRowHandOver::ETakeEnd CRowHandOver::TakeRows(std::chrono::milliseconds nextRowWait,
                                              std::chrono::milliseconds slice)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point sliceEnd = Clock::now() + slice;
    std::unique_lock lock(m_mtxSlot);
    for (;;) {
        if (m_pUpdate == nullptr && m_spinTaker.ShouldSpin()) {
            lock.unlock();
            const auto isHanded = [this] { return m_bSlotFull.load(std::memory_order_acquire); };
            m_spinTaker.Report(SpinUntil(kTakerSpinLimit, isHanded));
            lock.lock();
        }
        if (!m_cvRowHanded.wait_for(lock, nextRowWait, [this] { return m_pUpdate != nullptr; })) {
            m_bTakerPosted = false;
            return ETakeEnd::NoRowCame;
        }
        void* const pApply = m_pUpdate;
        void (*const pfnApply)(void*) = m_pfnRunUpdate;
        const bool bNextAtHand = m_eNextRow == ENextRow::AtHand;
        // The worker waits, so what pApply refers to stays alive while it runs.
        lock.unlock();
        pfnApply(pApply);
        lock.lock();
        m_pUpdate = nullptr;
        m_pfnRunUpdate = nullptr;
        m_bSlotFull.store(false, std::memory_order_release);
        if (!bNextAtHand)
            m_bTakerPosted = false;  // before the worker can hand its next row
        m_cvRowTaken.notify_all();
        if (!bNextAtHand)
            return ETakeEnd::NoRowCame;
        if (Clock::now() >= sliceEnd)
            return ETakeEnd::SliceSpent;
    }
}
