#pragma once
// The hand-over of a scan's rows from its worker to the window's thread: one update
// at a time waits in a slot until the window's thread has run it, the worker waiting
// meanwhile. The window's thread, once woken, takes the rows that follow without
// going back through its event queue.
//
// Waking a sleeping thread costs tens of microseconds on a virtual machine, twice a
// row, more than reading the row's message. So each side first spins briefly for
// the other, as long as that keeps paying off: with a core for each, a row passes
// without either thread sleeping; on a busy machine the spinning stops and the
// threads sleep on the condition variables as before.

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
    std::mutex m_mtxSlot;
    std::condition_variable m_cvRowHanded;  // the window's thread waits for the next row
    std::condition_variable m_cvRowTaken;   // the worker waits for its row to be run
    void* m_pUpdate = nullptr;
    void (*m_pfnRunUpdate)(void*) = nullptr;
    ENextRow m_eNextRow = ENextRow::AtHand;  // of the update in the slot
    bool m_bTakerPosted = false;  // TakeRows is posted or running
    // Whether the slot holds an update, read without the lock while spinning; it
    // changes only under the lock, with m_pUpdate.
    std::atomic<bool> m_bSlotFull{false};
    CSpinPolicy m_spinWorker;  // used by the worker's thread only
    CSpinPolicy m_spinTaker;   // used by the window's thread only
};
