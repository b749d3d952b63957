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

template <typename Fn>
void CRowHandOver::WaitAsWorker(bool bSpin, Fn&& fnDone)
{
    if (bSpin && m_spinWorker.ShouldSpin())
        m_spinWorker.Report(SpinUntil(kWorkerSpinLimit, fnDone));
    if (fnDone())
        return;
    std::unique_lock lock(m_mtxSleep);
    // Either the taker sees this flag after its change, or fnDone sees the change.
    m_bWorkerSleeping.store(true);
    m_cvRowTaken.wait(lock, fnDone);
    m_bWorkerSleeping.store(false);
}

void CRowHandOver::Hand(void* pApply, void (*pfnApply)(void*), ENextRow eNext,
                        const std::function<void()>& fnPostTaker)
{
    CHanded handed{pApply, pfnApply, eNext};
    m_pSlot.store(&handed);
    // A taker that is already running may take the row at once; one that first has
    // to come through the window's event queue will not, so no spin waits for it.
    const bool bTakerRunning = m_bTakerPosted.exchange(true);
    if (!bTakerRunning) {
        fnPostTaker();
    } else if (m_bTakerSleeping.load()) {
        { std::lock_guard lock(m_mtxSleep); }  // the taker is in its wait, or has not checked yet
        m_cvRowHanded.notify_one();
    }
    WaitAsWorker(bTakerRunning, [&] { return m_pSlot.load() != &handed; });
}

CRowHandOver::ETakeEnd CRowHandOver::TakeRows(std::chrono::milliseconds nextRowWait,
                                              std::chrono::milliseconds slice)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point sliceEnd = Clock::now() + slice;
    for (;;) {
        CHanded* const pHanded = WaitForRow(nextRowWait);
        if (pHanded == nullptr) {
            if (GiveUpTaking())
                return ETakeEnd::NoRowCame;
            continue;
        }
        const bool bNextAtHand = pHanded->Next == ENextRow::AtHand;
        // The worker waits, so what pHanded refers to stays alive while it runs.
        pHanded->RunUpdate(pHanded->Apply);
        // Before the worker can hand its next row, which then posts a new taker.
        if (!bNextAtHand)
            m_bTakerPosted.store(false);
        m_pSlot.store(nullptr);
        if (m_bWorkerSleeping.load()) {
            { std::lock_guard lock(m_mtxSleep); }
            m_cvRowTaken.notify_all();
        }
        if (!bNextAtHand)
            return ETakeEnd::NoRowCame;
        if (Clock::now() >= sliceEnd)
            return ETakeEnd::SliceSpent;
    }
}

CRowHandOver::CHanded* CRowHandOver::WaitForRow(std::chrono::milliseconds nextRowWait)
{
    const auto isHanded = [this] { return m_pSlot.load() != nullptr; };
    if (!isHanded() && m_spinTaker.ShouldSpin())
        m_spinTaker.Report(SpinUntil(kTakerSpinLimit, isHanded));
    if (!isHanded()) {
        std::unique_lock lock(m_mtxSleep);
        m_bTakerSleeping.store(true);
        (void)m_cvRowHanded.wait_for(lock, nextRowWait, isHanded);
        m_bTakerSleeping.store(false);
    }
    return m_pSlot.load();
}

bool CRowHandOver::GiveUpTaking()
{
    m_bTakerPosted.store(false);
    // A row handed just now may have found the taker still running and posted none:
    // it is taken after all, unless its worker posted a taker meanwhile.
    return m_pSlot.load() == nullptr || m_bTakerPosted.exchange(true);
}
