#pragma once
// One conversion run of the Save command, on a worker thread. It takes its settings
// and what it converts as a value when it starts and reports through signals only:
// log entries, the progress bar's state, the run's closing box, and its end. The
// window connects them so that everything the run reports reaches it in the order
// reported; the closing box and the end are answered before the run goes on.

#include "log_entry.h"
#include "message_box_service.h"

#include "notes/conversion_host.h"
#include "notes/conversion_run.h"

#include <QObject>

#include <chrono>
#include <optional>
#include <stop_token>

class CFolderTree;
class CRunGuard;
class CMailConverter;

// What one run needs, taken on the window's thread when Save starts.
struct CConversionParams {
    CConversionSettings Settings;
    // The tree whose checked folders are converted and the converter that writes
    // them: the window's, which leaves both alone while the run goes on (it refuses
    // every action meanwhile). Never null.
    const CFolderTree* Tree = nullptr;
    CMailConverter* Converter = nullptr;
};

class CConversionJob : public QObject, public CConversionHost {
    Q_OBJECT
public:
    // guard: the window's, which outlives the run; the run reads and clears its
    // running flag and takes its stop token now. A confirmed Stop makes the closing
    // box say the run was stopped.
    CConversionJob(CConversionParams params, CRunGuard& guard);

    // The whole run, on the calling thread; ended is emitted last.
    void Run();

    bool IsRunning() const override;
    void SetRunning(bool bRunning) override;
    void AppendLogEntry(const CConversionLogEntry& entry) override;
    void ShowProgress(bool bShow) override;
    // Reports messages done of the total with its text (FormatRunProgress): the first
    // report, the last, and the others at most a few times a second.
    void ReportProgress(const CConversionProgress& progress) override;
    // A run that ends with messages not converted, or that was stopped, does not end
    // on the plain completion box: the box says so, with the run's counts, under the
    // warning icon. "Database not created" comes with its reason at the end instead.
    void ShowClosingMessage(EConversionClosing closing) override;

signals:
    void logEntry(const CLogEntry& entry);
    // Shown: the bar at 0 of 0..1000, the activity timer moving it. Hidden: timer stopped.
    void progressShown(bool bShow);
    // nDone of nTotal messages, and strText telling it with the time left once known.
    void progressReported(qint64 nDone, qint64 nTotal, const QString& strText);
    void closingBox(const CMessageBoxRequest& request);
    void ended(const CConversionSettings& settings, const CConversionResult& result);

private:
    const CConversionParams m_params;
    CRunGuard& m_guardRun;
    const std::stop_token m_stop;
    // The last counts the run logged; only the run's thread touches them.
    std::optional<CConversionLogEntry> m_RunCounts;
    // When the writing began and when progress was last reported; the run's thread only.
    std::chrono::steady_clock::time_point m_timeStarted;
    std::optional<std::chrono::steady_clock::time_point> m_timeReported;
};
