#include "conversion_job.h"

#include "app_texts.h"
#include "run_guard.h"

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
    if (entry.Kind == EConversionLogKind::RunCounts)
        m_RunCounts = entry;
    emit logEntry(CLogEntry::FromConversion(entry));
}

void CConversionJob::ShowProgress(bool bShow)
{
    emit progressShown(bShow);
}

void CConversionJob::ShowClosingMessage(EConversionClosing closing)
{
    if (closing == EConversionClosing::DatabaseNotCreated)
        return;
    EMessageIcon eIcon = EMessageIcon::Information;
    QString strShown = closing == EConversionClosing::SavingIncomplete ? kStrSavingIncomplete : kStrSavingCompleted;
    if (closing == EConversionClosing::SavingCompleted && m_RunCounts) {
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
