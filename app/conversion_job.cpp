/*
 * Runs one conversion on the calling thread. Run hands the job itself to ConversionWorker as its
 * host, so each callback (log entries, progress, the closing box) becomes a signal, and ended
 * follows once the worker returns. The run guard is the only state shared with the window: its
 * running flag, and the stop token taken at construction.
 */
#include "conversion_job.h"

#include "app_texts.h"
#include "run_guard.h"

#include "notes/progress_text.h"

CConversionJob::CConversionJob(CConversionParams params, CRunGuard& guard)
    : m_params(std::move(params)), m_guardRun(guard), m_stop(guard.GetStopToken())
{
}

void CConversionJob::Run()
{
    const CConversionResult result = ::ConversionWorker(*this, *m_params.Converter, *m_params.Tree, m_params.Settings);
    emit ended(m_params.Settings, result);
}

bool CConversionJob::IsRunning() const
{
    return m_guardRun.GetProcessRunning() != 0;
}

void CConversionJob::SetRunning(bool bRunning)
{
    m_guardRun.SetProcessRunning(bRunning ? 1 : 0);
}

void CConversionJob::AppendLogEntry(const CConversionLogEntry& entry)
{
    // Only the latest counts entry is kept, for the closing box to repeat; every entry, counts or
    // not, still goes to the window.
    if (entry.Kind == EConversionLogKind::RunCounts)
        m_RunCounts = entry;
    emit logEntry(CLogEntry::FromConversion(entry));
}

void CConversionJob::ShowProgress(bool bShow)
{
    // Restarting the clock makes the elapsed time in each progress text count from the last show
    // or hide, and clearing the last report lets the next report out at once.
    m_timeStarted = std::chrono::steady_clock::now();
    m_timeReported.reset();
    emit progressShown(bShow);
}

void CConversionJob::ReportProgress(const CConversionProgress& progress)
{
    // A report per message would flood the window's queue on a large run.
    constexpr auto kReportPeriod = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    const bool bLast = progress.MessagesDone >= progress.MessagesTotal;
    // Reports at 0, 100 and 300 ms send the first and the third, since 100 < 250 ms; the last
    // report always goes out, and a total of 0 makes every report the last.
    if (m_timeReported && !bLast && now - *m_timeReported < kReportPeriod)
        return;
    m_timeReported = now;
    const double dSeconds = std::chrono::duration<double>(now - m_timeStarted).count();
    emit progressReported(progress.MessagesDone, progress.MessagesTotal,
                          QString::fromStdString(FormatRunProgress(progress.MessagesDone, progress.MessagesTotal, dSeconds)));
}

void CConversionJob::ShowClosingMessage(EConversionClosing closing)
{
    if (closing == EConversionClosing::DatabaseNotCreated)
        return;
    EMessageIcon eIcon = EMessageIcon::Information;
    QString strShown = closing == EConversionClosing::SavingIncomplete ? kStrSavingIncomplete : kStrSavingCompleted;
    if (closing == EConversionClosing::SavingCompleted && m_RunCounts) {
        // The stop is read when the box is shown, so a stop confirmed at any time during the run
        // counts.
        const bool bStopped = m_stop.stop_requested();
        if (bStopped || !m_RunCounts->Counts.AllConverted()) {
            // The counts line of the log, under a first line that says what happened.
            strShown = (bStopped ? kStrSaveStopped : kStrSaveWithProblems) + QLatin1Char('\n')
                       + FormatLogLine(CLogEntry::FromConversion(*m_RunCounts));
            eIcon = EMessageIcon::Warning;
        }
    }
    emit closingBox({strShown, kStrMessageCaption, eIcon, EMessageButtons::Ok});
}
