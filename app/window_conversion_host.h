#pragma once
// What a conversion run started by the Save command needs from the main window: the
// running flag, the log pane, the status bar's progress bar with its activity timer and
// the window's message boxes. Every call comes from the run's worker and returns once
// the window's thread has handled it (a blocking queued call; at once when called on
// that thread), so the log keeps the run's order and a line in it stands for work done.

#include "notes/conversion_host.h"

#include <QObject>

#include <optional>

class CMainFrame;

class CWindowConversionHost : public QObject, public CConversionHost {
    Q_OBJECT
public:
    // Lives on the window's thread, a child of the window.
    explicit CWindowConversionHost(CMainFrame& frame);

    bool IsRunning() const override;
    void SetRunning(bool bRunning) override;
    // The entry goes to the log pane as an entry; the pane makes its line.
    void AppendLogEntry(const CConversionLogEntry& entry) override;
    // Shown: the bar at 0 of 0..1000, timer 1000 moving it. Hidden: timer stopped.
    void ShowProgress(bool bShow) override;
    // The window shows activity, not counts: the timer moves the bar.
    void ReportProgress(const CConversionProgress&) override {}
    // Owned by the main window, shown by its thread. A run that ends with messages
    // not converted, or that was stopped, does not end on the plain completion box:
    // the box says so, with the run's counts, under the warning icon.
    void ShowClosingMessage(EConversionClosing closing) override;

    // Called by the window when a run starts: forget the last run's counts.
    void BeginRun();

private:
    CMainFrame& m_Frame;
    // The last counts the run logged; only the run's worker touches them.
    std::optional<CConversionLogEntry> m_RunCounts;
};
