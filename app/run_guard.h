#pragma once
// Lets one long action (folder scan, preview, conversion, a report or log save) run
// at a time. It holds the running flag, the worker of the action and the stop
// request of the job that runs or ran last; the window owns it and every job takes
// its stop token from it.
//
// The running flag says whether an action is wanted: a confirmed Stop clears it
// while the stopped worker may still be finishing its unit of work, and no new
// action starts beside that worker (IsBusy).

#include "worker_tracker.h"

#include <atomic>
#include <stop_token>

class CRunGuard {
public:
    CRunGuard() = default;
    CRunGuard(const CRunGuard&) = delete;
    CRunGuard& operator=(const CRunGuard&) = delete;

    // The running flag, 0 or 1. Read and written by the window's thread and by
    // workers.
    [[nodiscard]] int GetProcessRunning() const { return m_nProcessRunning.load(); }
    void SetProcessRunning(int nRunning) { m_nProcessRunning.store(nRunning); }

    // True while the flag is set or a stopped worker has not ended yet.
    [[nodiscard]] bool IsBusy() const { return GetProcessRunning() != 0 || m_workers.IsWorkerAlive(); }

    // A fresh stop request for the job about to start. Window's thread only.
    void BeginJob() { m_stopJob = std::stop_source(); }
    // The stop token of the job that runs or ran last. Window's thread only.
    [[nodiscard]] std::stop_token GetStopToken() const { return m_stopJob.get_token(); }
    // A confirmed Stop: the current job's token is stopped and the flag cleared.
    // Window's thread only.
    void Stop();
    // True once Stop was confirmed for the job that runs or ran last.
    [[nodiscard]] bool IsStopRequested() const { return m_stopJob.stop_requested(); }

    // The workers of long actions start here, so that the window knows when they end.
    [[nodiscard]] CWorkerTracker& GetWorkers() { return m_workers; }

private:
    std::atomic<int> m_nProcessRunning{0};
    std::stop_source m_stopJob;
    // Declared last: destroyed first, waiting for a worker that still uses the flag.
    CWorkerTracker m_workers;
};
