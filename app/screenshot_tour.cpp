/*
 * Drives the main window through a scripted tour from its own event loop and saves pictures of it.
 * Each step is started by a single-shot timer, and WhenWorkersDone holds the next step until no
 * worker is alive, so the folder listing, the preview and the conversion each end before the
 * following step. The steps are: open the mail folder, double-click the deepest folder item whose
 * data is 1, activate the first listed message with an attachment, show the viewer and save the
 * window. When a conversion picture is named, Save follows, with its options dialog filled in from
 * a timer. Every path ends in one call to fnDone with 0 or 1.
 */
#include "screenshot_tour.h"

#include "file_view.h"
#include "folder_tree_model.h"
#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_view.h"
#include "orvane_grid_ctrl.h"
#include "output_wnd.h"
#include "save_rec_data_dlg.h"

#include "foldertree/folder_tree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Calls fn once no worker runs (or after 20 s).
void WhenWorkersDone(CMainFrame& frame, std::function<void()> fn)
{
    // pPoll holds a copy of itself through the shared pointer, so each queued copy can queue the
    // next poll, and all copies share one elapsed timer, so the 20 s are counted from the first
    // call. Example: if the worker ends after 120 ms, the polls run at about 50, 100 and 150 ms,
    // and fn runs at the third.
    auto pTimer = std::make_shared<QElapsedTimer>();
    pTimer->start();
    auto pPoll = std::make_shared<std::function<void()>>();
    *pPoll = [&frame, fn = std::move(fn), pTimer, pPoll] {
        if (frame.GetRunGuard().GetWorkers().IsWorkerAlive() && pTimer->elapsed() < 20000) {
            QTimer::singleShot(50, &frame, *pPoll);
            return;
        }
        fn();
    };
    // The first check is also 50 ms away, so fn never runs inside this call, even when no worker
    // is alive.
    QTimer::singleShot(50, &frame, *pPoll);
}

// What the window system delivers for a double click at pos of pViewport: press,
// release, press, double click, release.
void DoubleClickAt(QWidget* pViewport, const QPoint& pos)
{
    // The static clock moves on 10 s for each call, so one call's events never fall near the
    // previous call's timestamps; the first call starts at 1,010,000.
    static quint64 nTime = 1'000'000;
    nTime += 10'000;
    const auto send = [&](QEvent::Type eType, quint64 nAt) {
        const Qt::MouseButtons buttons = eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(eType, pos, pViewport->mapToGlobal(pos), Qt::LeftButton, buttons, {});
        event.setTimestamp(nAt);
        QApplication::sendEvent(pViewport, &event);
    };
    send(QEvent::MouseButtonPress, nTime);
    send(QEvent::MouseButtonRelease, nTime + 40);
    send(QEvent::MouseButtonPress, nTime + 120);
    // The second press and the double-click event share one timestamp, 120 ms after the first
    // press.
    send(QEvent::MouseButtonDblClick, nTime + 120);
    send(QEvent::MouseButtonRelease, nTime + 160);
}

bool SavePicture(CMainFrame& frame, const QString& strPicture)
{
    // On failure the message goes to stderr and false is returned, which the callers turn into
    // exit status 1.
    const bool bSaved = frame.grab().save(strPicture, "PNG");
    if (!bSaved)
        std::fprintf(stderr, "orvane-eml2nsf: cannot write %s\n", qPrintable(strPicture));
    return bSaved;
}

// Every folder checked, Save into a new database under the temp folder, and the
// window with the log of the finished run.
void ConvertAndSavePicture(CMainFrame& frame, const QString& strPicture, std::function<void(int)> fnDone)
{
    CFolderTree& tree = frame.GetFileView()->GetFolderTree();
    tree.SetItemCheck(tree.GetRootItem(), true);
    const QString strDestination = QDir::temp().filePath(QStringLiteral("converted"));
    // The folder must exist before OK is pressed, because OnOK refuses a path that does not exist.
    QDir().mkpath(strDestination);
    // Queued before OnCommand opens the modal dialog, this timer fires inside the dialog's own
    // event loop. It finds the dialog as the active modal widget, fills the destination edit of
    // the default new-database mode and clicks OK; any other modal widget is left alone.
    QTimer::singleShot(0, &frame, [strDestination] {
        if (auto* pDialog = qobject_cast<COrvaneSaveRecDataDlg*>(QApplication::activeModalWidget())) {
            pDialog->GetDestinationEdit()->setText(strDestination);
            pDialog->GetOkButton()->click();
        }
    });
    frame.OnCommand(ID_RIBBON_SAVE);
    WhenWorkersDone(frame, [&frame, strPicture, fnDone] {
        frame.ShowOutputTab(EOutputTab::Log);
        // The last lines, with the run's summary, in view.
        frame.GetOutputWnd()->GetLogList()->scrollToBottom();
        // The status is 0 only when the PNG was written.
        QTimer::singleShot(500, &frame, [&frame, strPicture, fnDone] { fnDone(SavePicture(frame, strPicture) ? 0 : 1); });
    });
}

}  // namespace

void StartScreenshotTour(CMainFrame& frame, const QString& strMailFolder, const QString& strPicture,
                         const QString& strConversionPicture, std::function<void(int)> fnDone)
{
    // Everything starts from a 300 ms timer, so it runs inside the event loop that the caller
    // enters.
    QTimer::singleShot(300, &frame, [&frame, strMailFolder, strPicture, strConversionPicture, fnDone] {
        frame.GetState().SetSourceFolderPath(strMailFolder);
        frame.OpenSourceFolder(strMailFolder);
        // The deepest listed folder first: in the sample that is the one whose
        // message carries an attachment.
        const CFolderTree& tree = frame.GetFileView()->GetFolderTree();
        CFolderTreeItem* pChosen = nullptr;
        int nChosenDepth = -1;
        // Depth is the number of parents up to the root. Only items whose data is 1 compete, and
        // only a strictly deeper one replaces the choice, so among equal depths the first in
        // GetNextItem order wins: depths 0, 2, 2 choose the first item at depth 2.
        for (CFolderTreeItem* p = tree.GetRootItem(); p != nullptr; p = tree.GetNextItem(p)) {
            int nDepth = 0;
            for (CFolderTreeItem* pUp = tree.GetParentItem(p); pUp != nullptr; pUp = tree.GetParentItem(pUp))
                ++nDepth;
            if (tree.GetItemData(p) == 1 && nDepth > nChosenDepth) {
                pChosen = p;
                nChosenDepth = nDepth;
            }
        }
        // With no such item, the tour ends with status 1 before any picture is taken.
        if (pChosen == nullptr) {
            fnDone(1);
            return;
        }
        // The folder as a user meets it first: a double click on its name.
        CFolderTreeCtrl* pTree = frame.GetFileView()->GetTreeCtrl();
        const QModelIndex folder = frame.GetFileView()->GetModel().IndexOf(pChosen);
        // The item is scrolled into view first, so the click point, the centre of its text, lies
        // inside the viewport.
        pTree->scrollTo(folder);
        const auto& delegate = static_cast<const CFolderTreeDelegate&>(*pTree->itemDelegate());
        DoubleClickAt(pTree->viewport(), delegate.TextRect(pTree->ItemOption(folder), folder).center());
        WhenWorkersDone(frame, [&frame, strPicture, strConversionPicture, fnDone] {
            CMessageListModel& model = frame.GetView()->GetGrid()->GetModel();
            std::int64_t nRow = 0;
            // The first row with an attachment is chosen; if there is none, row 0 stays the
            // choice.
            for (std::int64_t i = 0; i < model.GetRowCount(); ++i)
                if (model.FindRow(i)->HasAttachment) {
                    nRow = i;
                    break;
                }
            COrvaneGridCtrl* pGrid = frame.GetView()->GetGrid();
            pGrid->SelectRowById(nRow);
            emit pGrid->rowActivated(static_cast<int>(nRow));
            WhenWorkersDone(frame, [&frame, strPicture, strConversionPicture, fnDone] {
                frame.ShowOutputTab(EOutputTab::Viewer);
                // The browser engine paints on its own time.
                QTimer::singleShot(2500, &frame, [&frame, strPicture, strConversionPicture, fnDone] {
                    if (!SavePicture(frame, strPicture)) {
                        fnDone(1);
                        return;
                    }
                    // With no conversion picture, the tour ends here with status 0.
                    if (strConversionPicture.isEmpty()) {
                        fnDone(0);
                        return;
                    }
                    ConvertAndSavePicture(frame, strConversionPicture, fnDone);
                });
            });
        });
    });
}
