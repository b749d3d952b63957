// The Save command: the checks, the output options dialog and the conversion of the
// checked folders as a conversion job on a worker, which reports to the window
// through its signals. The same run converts for the command line.

#include "main_frame.h"

#include "app_settings.h"
#include "database_failure_text.h"
#include "file_view.h"
#include "output_wnd.h"
#include "save_rec_data_dlg.h"
#include "conversion_job.h"
#include "log_list.h"
#include "run_progress_display.h"

#include "foldertree/folder_tree.h"
#include "notes/conversion_run.h"
#include "notes/mail_converter.h"
#include "notes/target_database.h"

#include <QFile>

void CMainFrame::OnSave()
{
    // Refused while busy by the window (RunAction) before this runs.
    const CFolderTree& tree = m_pFileView->GetFolderTree();
    if (tree.GetItemCount() == 0) {
        ShowMessageBox(kStrNoSourceFolder);
        return;
    }
    if (tree.CountCheckedItems() == 0) {
        ShowMessageBox(kStrNoFoldersChecked);
        return;
    }
    {
        COrvaneSaveRecDataDlg dialog(m_state.GetOutputOptions(), *m_pFileDialog, *m_pMessageBox, this);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
    }
    SaveWindowSettings(m_state);
    CConversionSettings settings;
    const COutputOptions& options = m_state.GetOutputOptions();
    settings.DestinationPath = NativeDestinationPath(options);
    settings.UseExistingDatabase = options.UseExistingDatabase;
    settings.SaveAsHtml = options.SaveAsHtml;
    settings.SkipExisting = options.SkipExisting;
    settings.Read = m_state.GetReadOptions();
    m_pMailConverter->PrepareSession();
    // The run speaks through the log: it is the tab to see while it runs.
    ShowOutputTab(EOutputTab::Log);
    m_runGuard.BeginJob();
    auto pJob = CreateConversionJob(std::move(settings));
    CConversionJob* pRun = pJob.get();
    // Set here, not by the worker: a second Save is refused from now on, and a Stop
    // pressed before the worker gets going is not undone by it.
    m_runGuard.SetProcessRunning(1);
    if (!m_runGuard.GetWorkers().Start([pRun] { pRun->Run(); })) {
        m_runGuard.SetProcessRunning(0);
        return;
    }
    // The previous run has ended and its signals have been handled (the window was not busy).
    m_pConversionJob = std::move(pJob);
}

std::unique_ptr<CConversionJob> CMainFrame::CreateConversionJob(CConversionSettings settings)
{
    auto pJob = std::make_unique<CConversionJob>(
        CConversionParams{std::move(settings), &m_pFileView->GetFolderTree(), m_pMailConverter.get()},
        m_runGuard);
    // Queued from the run's worker, at once on the window's thread. A log entry, the
    // closing box and the end are handled before the run goes on, after everything
    // reported before them: a line in the log stands for work done, and a Stop takes
    // effect before the next message rather than after a backlog of them.
    connect(pJob.get(), &CConversionJob::logEntry, this, [this](const CLogEntry& entry) {
        RunOnWindowThread([&] { m_pLogList->GetLog().QueueEntry(entry); });
    }, Qt::DirectConnection);
    auto pProgress = std::make_shared<CRunProgressDisplay>(ProgressBar(), m_pCaptionBar);
    connect(pJob.get(), &CConversionJob::progressShown, this, [this, pProgress](bool bShow) {
        if (bShow) {
            SetProgressRange(0, 1000);
            SetProgressPos(0);
            ShowProgress(true);
            StartActivityTimer();
            pProgress->Begin();
        } else {
            KillActivityTimer();
            ShowProgress(false);
            pProgress->End();
        }
    });
    // Once messages are counted the bar shows their share, not mere activity.
    connect(pJob.get(), &CConversionJob::progressReported, this,
            [this, pProgress](qint64 nDone, qint64 nTotal, const QString& strText) {
                KillActivityTimer();
                pProgress->Report(nDone, nTotal, strText);
            });
    connect(pJob.get(), &CConversionJob::closingBox, this, [this](const CMessageBoxRequest& request) {
        // Every line logged so far is on screen before the box.
        RunOnWindowThread([this] { m_pLogList->GetLog().FlushQueuedEntries(); });
        ShowMessageBox(request.Text, request.Icon, request.Buttons, request.Caption);
    }, Qt::DirectConnection);
    connect(pJob.get(), &CConversionJob::ended, this,
            [this](const CConversionSettings& settings, const CConversionResult& result) { EndConversion(settings, result); },
            Qt::DirectConnection);
    return pJob;
}

void CMainFrame::ConversionWorker(const CConversionSettings& settings)
{
    CreateConversionJob(settings)->Run();
}

void CMainFrame::EndConversion(const CConversionSettings& settings, const CConversionResult& result)
{
    if (!result.DatabaseOpened && result.Stopped) {
        SendLogLine(kStrSaveStoppedBeforeStart);
        ShowMessageBox(kStrSaveStoppedBeforeStart);
        return;
    }
    if (!result.DatabaseOpened) {
        // "Database not created." alone does not tell the user what to change: the log
        // keeps the store's words, the box says it plainly.
        const QString strReason = QString::fromStdString(result.FailureReason);
        SendLogEntry(CLogEntry::Make(ELogEntryKind::DatabaseFailure, strReason));
        const std::string strTarget =
            settings.UseExistingDatabase ? result.DatabasePath : settings.DestinationPath;
        ShowMessageBox(DescribeDatabaseFailure(settings.UseExistingDatabase, strTarget, result.FailureReason),
                       EMessageIcon::None, EMessageButtons::Ok, kStrAppTitle);
        return;
    }
    if (!settings.UseExistingDatabase) {
        // The run folder of the last new database, until the dialog chooses again.
        const QString strRunFolder = QFile::decodeName(QByteArray::fromStdString(result.RunFolder));
        SendUpdate([&] { m_state.GetOutputOptions().DestinationPath = strRunFolder; });
    }
}
