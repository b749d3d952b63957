#pragma once
// The hand-over of a scan's rows from its worker to the window's thread: one update
// at a time waits in a slot until the window's thread has run it, the worker waiting
// meanwhile. The window's thread, once woken, takes the rows that follow without
// going back through its event queue.
//
// Waking a sleeping thread costs tens of microseconds on a virtual machine, twice a
// row, more than reading the row's message. So each side first spins briefly for
// the other, as long as that keeps paying off: with a core for each, a row passes
// without either thread sleeping or taking a lock; on a busy machine the spinning
// stops and the threads sleep on the condition variables.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class CRowHandOver {
public:
    // How a spinning side decides whether to spin: it does while spins succeed,
    // stops after a few that fail, and tries again now and then.
    class CSpinPolicy {
    public:
        [[nodiscard]] bool ShouldSpin();
        void Report(bool bSucceeded);

    private:
        static constexpr int kMaxCredit = 8;
        static constexpr int kRetryAfter = 64;
        int m_nCredit = 2;
        int m_nSkipped = 0;
    };

    // The worker waits only for the window's thread to run one small update; the
    // window's thread waits for the worker to read and parse a whole message.
    static constexpr std::chrono::microseconds kWorkerSpinLimit{40};
    static constexpr std::chrono::microseconds kTakerSpinLimit{250};

    enum class ETakeEnd {
        NoRowCame,   // no row within the wait, or none at hand: the worker's next one posts a new taker
        SliceSpent,  // rows still come: the caller lets its event loop run, then takes again
    };

    // Whether the worker has its next row ready to hand once this one has run. While
    // it has, the window's thread waits for it; when it has not (it still has to make
    // it, or wait for it), the window's thread goes back to its events at once
    // instead of waiting on a processor that the making needs.
    enum class ENextRow { AtHand, Later };

    // Worker side: puts the update in the slot, calls fnPostTaker (to have TakeRows
    // run on the window's thread) unless a taker is running or posted, and returns
    // once the update has run. Only one worker hands rows at a time.
    void Hand(void* pApply, void (*pfnApply)(void*), ENextRow eNext, const std::function<void()>& fnPostTaker);

    // Window side: runs each update handed, waiting up to nextRowWait for the next,
    // until none comes, the worker has none at hand, or the slice is spent.
    ETakeEnd TakeRows(std::chrono::milliseconds nextRowWait, std::chrono::milliseconds slice);

private:
    // What a worker hands: it lives on the worker's stack until the update has run.
    struct CHanded {
        void* Apply;
        void (*RunUpdate)(void*);
        ENextRow Next;
    };

    // Worker side: waits until fnDone gives true, spinning first when bSpin.
    template <typename Fn>
    void WaitAsWorker(bool bSpin, Fn&& fnDone);
    // Window side: waits up to nextRowWait for a row in the slot, spinning first.
    [[nodiscard]] CHanded* WaitForRow(std::chrono::milliseconds nextRowWait);
    // Window side, no row came: whether to stop taking (the worker's next row then
    // posts a new taker) rather than take a row that came just now.
    [[nodiscard]] bool GiveUpTaking();

    std::atomic<CHanded*> m_pSlot{nullptr};  // the update waiting to be run
    std::atomic<bool> m_bTakerPosted{false};  // TakeRows is posted or running
    // Whether a side sleeps on its condition variable, so that the other wakes it.
    std::atomic<bool> m_bTakerSleeping{false};
    std::atomic<bool> m_bWorkerSleeping{false};
    std::mutex m_mtxSleep;
    std::condition_variable m_cvRowHanded;  // the window's thread waits for the next row
    std::condition_variable m_cvRowTaken;   // the worker waits for its row to be run
    CSpinPolicy m_spinWorker;  // used by the worker's thread only
    CSpinPolicy m_spinTaker;   // used by the window's thread only
};
