#pragma once
// Starts the worker of a long action (folder scan, preview, conversion) and knows
// whether it has ended. The running flag only says whether an action is wanted:
// after Stop it is 0 while the stopped worker may still be finishing its unit of
// work, and a new action must not start beside it.

#include <atomic>
#include <functional>
#include <thread>

class CWorkerTracker {
public:
    CWorkerTracker() = default;
    // Waits for a worker still alive, as WaitForWorker does.
    ~CWorkerTracker();
    CWorkerTracker(const CWorkerTracker&) = delete;
    CWorkerTracker& operator=(const CWorkerTracker&) = delete;

    // Runs fnWork on a new thread. Returns false, starting nothing, while the
    // previous worker is still alive: two workers never run at once.
    [[nodiscard]] bool Start(std::function<void()> fnWork);

    // True from Start until the worker's function has returned.
    [[nodiscard]] bool IsWorkerAlive() const { return m_bAlive.load(); }

    // Returns once no worker is alive. A worker may be blocked in a send to the
    // window's thread, so the calling thread keeps handling its events meanwhile.
    // Not for normal use (the window's thread does not wait for workers): only for
    // tearing the window down.
    void WaitForWorker();

private:
    std::atomic<bool> m_bAlive{false};
    std::thread m_thrWorker;
};
