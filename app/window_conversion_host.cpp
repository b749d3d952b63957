#include "window_conversion_host.h"

#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"

#include "notes/conversion_run.h"

CWindowConversionHost::CWindowConversionHost(CMainFrame& frame) : QObject(&frame), m_Frame(frame)
{
    setObjectName(QStringLiteral("WindowConversionHost"));
}

bool CWindowConversionHost::IsRunning() const
{
    return COrvaneTarnwickApp::Get()->GetProcessRunning() != 0;
}

void CWindowConversionHost::SetRunning(bool bRunning)
{
    COrvaneTarnwickApp::Get()->SetProcessRunning(bRunning ? 1 : 0);
}

void CWindowConversionHost::AppendLogEntry(const CConversionLogEntry& entry)
{
    // A line per message, thousands a minute: the hand-over of the scan's rows, so the
    // window's thread takes the entries that follow one another without a trip
    // through its event queue (and a repaint) for each, and the pane lays itself out
    // for a batch of them at a time. The next entry follows as soon as the next message
    // is converted, a fraction of a millisecond, so the window's thread waits for it
    // as for a scan's next row. The worker still waits until its entry is in the log.
    if (entry.Kind == EConversionLogKind::RunCounts)
        m_RunCounts = entry;
    CLogEntry logEntry = CLogEntry::FromConversion(entry);
    m_Frame.SendRowUpdate([&] { m_Frame.m_pLogList->GetLog().QueueEntry(std::move(logEntry)); },
                          CRowHandOver::ENextRow::AtHand);
}

void CWindowConversionHost::ShowProgress(bool bShow)
{
    m_Frame.SendUpdate([&] {
        if (bShow) {
            m_Frame.SetProgressRange(0, 1000);
            m_Frame.SetProgressPos(0);
            m_Frame.ShowProgress(true);
            m_Frame.StartActivityTimer();
        } else {
            m_Frame.KillActivityTimer();
            m_Frame.ShowProgress(false);
        }
    });
}

void CWindowConversionHost::BeginRun()
{
    m_RunCounts.reset();
}

void CWindowConversionHost::ShowClosingMessage(EConversionClosing closing)
{
    // "Database not created" alone does not tell the user what to change: the window
    // shows it with the reason once the run has returned it (ShowDatabaseNotCreated).
    if (closing == EConversionClosing::DatabaseNotCreated)
        return;
    EMessageIcon eIcon = EMessageIcon::Information;
    QString strShown = closing == EConversionClosing::SavingIncomplete ? kStrSavingIncomplete : kStrSavingCompleted;
    if (closing == EConversionClosing::SavingCompleted && m_RunCounts) {
        const bool bStopped = m_Frame.WasStopConfirmed();
        if (bStopped || !m_RunCounts->Counts.AllConverted()) {
            // The counts line of the log, under a first line that says what happened.
            strShown = (bStopped ? kStrSaveStopped : kStrSaveWithProblems) + QLatin1Char('\n')
                       + FormatLogLine(CLogEntry::FromConversion(*m_RunCounts));
            eIcon = EMessageIcon::Warning;
        }
    }
    // Every line logged so far is on screen before the box.
    m_Frame.SendUpdate([&] { m_Frame.m_pLogList->GetLog().FlushQueuedEntries(); });
    m_Frame.ShowMessageBox(strShown, eIcon, EMessageButtons::Ok, kStrMessageCaption);
}
