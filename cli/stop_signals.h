#pragma once
// The command line's Stop command: the signals that ask a long command to stop after
// its current unit of work.

#include <signal.h>

#include <utility>
#include <vector>

// While alive: the first Ctrl-C, SIGTERM or SIGHUP stops the run after the current
// unit (a message, a document), so what was written is closed as after a full run; a
// second one ends the process as usual. A closed pipe on the output (SIGPIPE) stops the run the same
// way, every time, since the writes that follow raise it again and fail on their
// own. A file-size limit (SIGXFSZ) makes the write fail instead of ending the
// process, so the document fails with its reason.
class CStopSignals {
public:
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

    void Install(int nSignal, void (*pHandler)(int), int nFlags);

    std::vector<std::pair<int, struct sigaction>> m_vecPrevious;
};

// True once a stop signal came while a CStopSignals was alive (reset by the next one).
[[nodiscard]] bool IsCliStopRequested();
