/*
 * An event filter on the target answers drag enter, drag move and drop itself, checking each
 * event's mime data with DroppedFolder; only a drop of exactly one existing local folder is
 * accepted and passed to the callback. All other events go on to the target unchanged.
 */
#include "folder_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

class CFolderDropFilter : public QObject {
public:
    // Parented to target, so the filter is deleted with the window it watches.
    CFolderDropFilter(QWidget& target, std::function<void(const QString&)> fnOpen)
        : QObject(&target), m_fnOpen(std::move(fnOpen))
    {
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* pDrag = static_cast<QDropEvent*>(pEvent);
            if (DroppedFolder(pDrag->mimeData())) {
                // Accepting the move as well keeps the drop allowed while the pointer moves over
                // the window.
                pDrag->acceptProposedAction();
                return true;
            }
            pDrag->ignore();
            // Returning true in both cases keeps the target's own handlers from seeing drags;
            // ignore makes the desktop show that nothing can be dropped.
            return true;
        }
        case QEvent::Drop: {
            auto* pDrop = static_cast<QDropEvent*>(pEvent);
            const std::optional<QString> folder = DroppedFolder(pDrop->mimeData());
            if (!folder) {
                pDrop->ignore();
                return true;
            }
            pDrop->acceptProposedAction();
            // The callback runs inside the drop event, on the window's thread.
            m_fnOpen(*folder);
            return true;
        }
        default:
            return QObject::eventFilter(pWatched, pEvent);
        }
    }

private:
    std::function<void(const QString&)> m_fnOpen;
};

}  // namespace

std::optional<QString> DroppedFolder(const QMimeData* pMime)
{
    if (pMime == nullptr || !pMime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = pMime->urls();
    // Two or more items, or a URL that names no local file, are refused.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString strPath = urls.front().toLocalFile();
    // A path that names a file, or a folder that has gone since the drag began, is refused.
    if (strPath.isEmpty() || !QFileInfo(strPath).isDir())
        return std::nullopt;
    return strPath;
}

void InstallFolderDrop(QWidget& target, std::function<void(const QString&)> fnOpen)
{
    // Without setAcceptDrops the widget gets no drag events at all, and the filter would never see
    // them.
    target.setAcceptDrops(true);
    target.installEventFilter(new CFolderDropFilter(target, std::move(fnOpen)));
}
