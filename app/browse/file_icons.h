#pragma once
// The icons the desktop shows for files, found by name alone: the file need not
// exist, only its extension matters. One list of icons is shared by every list that
// shows file names; a name's icon is an index into it.

#include <QIcon>
#include <QString>

#include <vector>

class CUseShGetFileInfo {
public:
    enum class EIconSize { Small, Large };

    // The shared list of file icons. Index 0 is the generic file icon; the list only
    // grows. The window's thread only (icons are made from the desktop's theme).
    [[nodiscard]] static const std::vector<QIcon>& GetSystemImageList(EIconSize eSize);

    // The index in GetSystemImageList of the icon the desktop shows for a file of
    // this name: the icon of the media type its extension names (QMimeDatabase),
    // else that type's generic icon, else the generic file icon. The window's thread
    // only.
    [[nodiscard]] static int GetFileIconIndex(const QString& strFileName, EIconSize eSize);

    // The pixel size of the list's icons.
    [[nodiscard]] static int GetIconPixelSize(EIconSize eSize);
};
