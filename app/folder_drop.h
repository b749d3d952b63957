#pragma once
// Folders dropped on a window: a drag that carries exactly one local folder is
// accepted, and its drop hands the folder on. Anything else (files, several items,
// remote URLs) is not accepted, so the desktop shows that it cannot be dropped.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

// The one local folder mime carries; none for anything else.
[[nodiscard]] std::optional<QString> DroppedFolder(const QMimeData* pMime);

// Makes target accept drops and calls fnOpen(folder) on the window's thread for each
// folder dropped on it. The filter is a child of target and goes with it.
void InstallFolderDrop(QWidget& target, std::function<void(const QString&)> fnOpen);
