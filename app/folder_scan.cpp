// Listing a folder of the tree in the message list: OnFolderSelected on the
// window's thread, FolderScanWorker on a worker thread. The worker reads and
// parses the messages; each finished row, which holds its message's record, goes to
// the window's thread together with the caption and the progress, in one hand-over
// that the worker waits for (SendRowUpdate).

#include "main_frame.h"

#include "caption_bar.h"
#include "file_view.h"
#include "folder_tree_model.h"
#include "orvane_grid_ctrl.h"
#include "orvane_static_viewer.h"
#include "orvane_tarnwick_app.h"
#include "output_wnd.h"
#include "preview_files.h"

#include "foldertree/folder_listing.h"
#include "foldertree/message_scan.h"
#include "platform/in_order_work.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>

#include <chrono>
#include <climits>
#include <exception>

namespace {

COrvaneTarnwickApp& App()
{
    return *COrvaneTarnwickApp::Get();
}

// How often the caption and the progress bar show a scan's progress.
constexpr qint64 kProgressPeriodMs = 50;

// How long the window's thread, having taken a row, waits for the next one, and
// how long it goes on taking rows before it lets its event loop run again.
constexpr std::chrono::milliseconds kNextRowWait{2};
constexpr std::chrono::milliseconds kTakeSlice{12};

// How the scan's threads make rows ahead of the hand-over. Its worker, when it has
// had to wait for a block, goes on only once 32 blocks are made or 50 ms have
// passed: the rows then pass in runs, for which the worker and the window's thread
// have the processors, rather than a block at a time between the making threads.
constexpr CInOrderOptions kScanWork{.BlockSize = 128,
                                    .BlocksAhead = 64,
                                    .CallerMakes = false,
                                    .ResumeBlocks = 32,
                                    .ResumeWait = std::chrono::milliseconds(50)};

int ClampToInt(std::int64_t nValue)
{
    return static_cast<int>(std::min<std::int64_t>(nValue, INT_MAX));
}

// "Inbox [12 / 300]": the folder being listed, the rows listed and the files counted.
QString FormatScanCaption(const QString& strItemText, std::int64_t nListed, std::int64_t nTotal)
{
    return QStringLiteral("%1 [%2 / %3]").arg(strItemText).arg(nListed).arg(nTotal);
}

}  // namespace

void CMainFrame::ConnectBrowsing()
{
    m_pFolderTree->SetSender([this](unsigned nMessage, unsigned nFlags, CFolderTreeItem* pItem) {
        SendMessage(nMessage, nFlags, reinterpret_cast<LPARAM>(pItem));
    });
    m_pMessageGrid->SetSender([this](unsigned nMessage, std::int64_t nRowId) {
        SendMessage(nMessage, static_cast<WPARAM>(nRowId), 0);
    });
    SetActionHandler(
        static_cast<int>(WM_FOLDER_SELECTED),
        [this](WPARAM wParam, LPARAM lParam) { return OnFolderSelected(wParam, lParam); },
        // A refused click puts the selection back on the folder being listed.
        [this] { m_pFolderTree->SelectItem(m_hScanItem); });
    SetActionHandler(ID_RIBBON_OPEN, [this](WPARAM, LPARAM) {
        OnOpen();
        return LRESULT{1};
    });
    // A clicked row names its record by its id, whatever the sort and filter show.
    SetPreviewRequestSource([this](int nRowId) -> std::optional<CPreviewRequest> {
        const CMessageRow* pRow = m_pMessageGrid->GetModel().FindRow(nRowId);
        if (pRow == nullptr)
            return std::nullopt;
        return CPreviewRequest{m_strScanFolder,
                               std::string(pRow->FileName),
                               QStringView(pRow->ToText).toString(),
                               QStringView(pRow->FromText).toString(),
                               QStringView(pRow->SubjectText).toString(),
                               QStringView(pRow->DateText).toString()};
    });
}

void CMainFrame::ClearMessageList()
{
    m_pMessageGrid->RemoveAll();
}

void CMainFrame::HandRowToWindow(void* pApply, void (*pfnApply)(void*), CRowHandOver::ENextRow eNext)
{
    m_rowHandOver.Hand(pApply, pfnApply, eNext,
                       [this] { QMetaObject::invokeMethod(this, [this] { TakeHandedRows(); }, Qt::QueuedConnection); });
}

void CMainFrame::TakeHandedRows()
{
    if (m_rowHandOver.TakeRows(kNextRowWait, kTakeSlice) == CRowHandOver::ETakeEnd::SliceSpent) {
        // Paints, input and timers get their turn before the next slice.
        QMetaObject::invokeMethod(this, [this] { TakeHandedRows(); }, Qt::QueuedConnection);
    }
}

std::string CMainFrame::GetMessageFilePath(std::int64_t nRecord) const
{
    const CMessageRow* pRow = m_pMessageGrid->GetModel().FindRow(nRecord);
    return pRow != nullptr ? JoinFolderPath(m_strScanFolder, pRow->FileName) : std::string();
}

LRESULT CMainFrame::OnFolderSelected(WPARAM, LPARAM lParam)
{
    // Refusal while busy is the window's (RunAction), with the selection put back.
    auto* pItem = reinterpret_cast<CFolderTreeItem*>(lParam);
    m_hScanItem = pItem;
    App().SetProcessRunning(1);
    m_pFileViewer->ResetPreview();
    SendPreviewLocation(WriteBlankPreviewPage(App().GetWorkspacePath()));
    SendMessage(WM_SHOW_OUTPUT_TAB, COutputWnd::kLogTab);
    DrainMessages();

    const QString strItemText = CFolderTreeModel::DisplayName(m_pFileView->GetFolderTree().GetItemText(pItem));
    SendCaptionText(strItemText);
    SendLogEntry(CLogEntry::Make(ELogEntryKind::FolderScanning, strItemText));
    m_pMessageGrid->RemoveAll();
    m_stopJob = std::stop_source();
    if (!m_workers.Start([this, stop = m_stopJob.get_token()] { FolderScanWorker(stop); })) {
        App().SetProcessRunning(0);
        return 0;
    }
    return 1;
}

void CMainFrame::FolderScanWorker(std::stop_token stop)
{
    // Whatever ends the listing, the rows listed so far stay, the total and its box
    // come, and the running flag is cleared: the program never ends with it.
    try {
        ListScanFolder(stop);
    } catch (const std::exception& error) {
        SendLogLine(QStringLiteral("The listing ended early: ") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        SendLogLine(QStringLiteral("The listing ended early: an unexpected error."));
    }
    CLogEntry total = CLogEntry::Make(ELogEntryKind::ScanTotal);
    SendUpdate([&] {
        m_pMessageGrid->GetModel().FlushQueuedRows();
        total.Count = m_pMessageGrid->GetRowCount();
        // A filter typed while the rows came in hides some: the total says so.
        total.Shown = m_pMessageGrid->GetModel().rowCount();
    });
    ShowProgress(false);
    SendLogEntry(total);
    ShowMessageBox(FormatLogLine(total), EMessageIcon::None, EMessageButtons::Ok, kStrAppTitle);
    App().SetProcessRunning(0);
}

void CMainFrame::ListScanFolder(std::stop_token stop)
{
    const CFolderTree& tree = m_pFileView->GetFolderTree();
    const QString strItemText = CFolderTreeModel::DisplayName(tree.GetItemText(m_hScanItem));
    if (tree.GetItemData(m_hScanItem) != 1)
        return;
    const std::string strFolder = tree.GetItemFolderPath(m_hScanItem);
    SendUpdate([&] { m_strScanFolder = strFolder; });
    SendLogLine(QStringLiteral("Counting Mails in selected Folder"));
    // One listing gives the count and the order: names by their bytes, the order of
    // the command line's list and of the conversion.
    CMessageScan scan;
    if (!scan.List(strFolder)) {
        // Gone or closed to us since Open: the empty list says why.
        SendLogEntry(CLogEntry::Make(ELogEntryKind::FolderNotRead, QFile::decodeName(QByteArray::fromStdString(strFolder))));
        return;
    }
    const auto nTotal = static_cast<std::int64_t>(scan.GetCount());
    SendUpdate([&] { m_pMessageGrid->GetModel().ReserveRows(scan.GetCount()); });
    ShowProgress(true);
    SetProgressRange(0, ClampToInt(nTotal));
    SetProgressPos(0);
    SendLogLine(QStringLiteral("Processing emails in selected Folder"));

    // The messages are read and parsed on every processor, ahead of the rows being
    // handed over; the rows still go one at a time, in the names' order.
    CMessageTextStore* pTextStore = nullptr;
    SendUpdate([&] { pTextStore = &m_pMessageGrid->GetModel().GetTextStore(); });
    CMessageTextStore::CWriter texts;
    std::int64_t n = 0;
    QString strCaption;
    // The caption and the bar follow the rows at a pace a person can read; every
    // row still waits for its hand-over.
    QElapsedTimer sinceShown;
    sinceShown.start();
    const CMessageScanOptions options{
        .Needs = GetMessageRowNeeds(), .Read = MakeMailReadOptionsFromEnvironment(), .Work = kScanWork};
    (void)scan.Run(options, stop, [&](CScannedMessage&& message, bool bNextReady) {
        if (App().GetProcessRunning() == 0)
            return false;
        if (!message.IsRead()) {
            // No row; the log names the file and the caption shows the gap.
            QString strLine = QFile::decodeName(QByteArray::fromStdString(scan.GetPath(message.Index)));
            if (!message.Error.empty())
                strLine += QStringLiteral(" (") + QString::fromStdString(message.Error) + QLatin1Char(')');
            SendLogEntry(CLogEntry::Make(ELogEntryKind::FileNotRead, strLine));
            return true;
        }
        CMessageRow row = MakeMessageRow(*pTextStore, texts, message.Record,
                                         scan.GetNames()[message.Index]);
        row.RowId = n;
        row.SerialNo = n + 1;
        const bool bShowProgress = sinceShown.hasExpired(kProgressPeriodMs);
        if (bShowProgress)
            strCaption = FormatScanCaption(strItemText, n + 1, nTotal);
        SendRowUpdate([&] {
            m_pMessageGrid->GetModel().QueueRow(row);
            if (bShowProgress) {
                m_pCaptionBar->SetText(strCaption);
                ProgressBar()->setValue(ClampToInt(n + 1));
            }
        }, bNextReady ? CRowHandOver::ENextRow::AtHand : CRowHandOver::ENextRow::Later);
        if (bShowProgress)
            sinceShown.restart();
        ++n;
        return true;
    });
    if (n > 0)
        strCaption = FormatScanCaption(strItemText, n, nTotal);
    SendUpdate([&] {
        m_pMessageGrid->GetModel().FlushQueuedRows();
        if (!strCaption.isEmpty())
            m_pCaptionBar->SetText(strCaption);
    });
    SetProgressPos(ClampToInt(nTotal));
}
