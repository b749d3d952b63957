#include "cli/stop_signals.h"

#include <atomic>

namespace {

// Set by the first Ctrl-C, SIGTERM, SIGHUP or SIGPIPE: the command line's Stop
// command. Lock-free, so the signal handler may set it.
std::atomic<bool> s_bStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int)
{
    s_bStopRequested.store(true);
}

} // namespace

bool IsCliStopRequested()
{
    return s_bStopRequested.load();
}

CStopSignals::CStopSignals()
{
    s_bStopRequested.store(false);
    for (const int nSignal : kStopSignals)
        Install(nSignal, OnStopSignal, SA_RESETHAND);
    Install(SIGPIPE, OnStopSignal, 0);
    Install(SIGXFSZ, SIG_IGN, 0);
}

CStopSignals::~CStopSignals()
{
    for (const auto& [nSignal, previous] : m_vecPrevious)
        (void)::sigaction(nSignal, &previous, nullptr);
}

void CStopSignals::Install(int nSignal, void (*pHandler)(int), int nFlags)
{
    struct sigaction action {};
    action.sa_handler = pHandler;
    action.sa_flags = nFlags;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    if (::sigaction(nSignal, &action, &previous) == 0)
        m_vecPrevious.emplace_back(nSignal, previous);
}
