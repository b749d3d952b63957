#include "file_icons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStyle>

#include <map>

namespace {

// Icons are found once per media type, and each type keeps its index for the life
// of the process, as the desktop's own list does.
struct CIconList {
    std::vector<QIcon> Icons;
    std::map<QString, int> IndexByMediaType;
};

CIconList& SharedList()
{
    static CIconList list = [] {
        CIconList made;
        QIcon generic = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        if (generic.isNull())
            generic = QFileIconProvider().icon(QAbstractFileIconProvider::File);
        made.Icons.push_back(generic);
        return made;
    }();
    return list;
}

QIcon ThemeIconOfType(const QMimeType& type)
{
    if (!type.isValid() || type.isDefault())
        return {};
    for (const QString& strName : {type.iconName(), type.genericIconName()}) {
        if (!strName.isEmpty() && QIcon::hasThemeIcon(strName))
            return QIcon::fromTheme(strName);
    }
    return {};
}

}  // namespace

const std::vector<QIcon>& CUseShGetFileInfo::GetSystemImageList(EIconSize)
{
    // Icons scale, so both sizes share one list; the view picks the pixel size.
    return SharedList().Icons;
}

int CUseShGetFileInfo::GetFileIconIndex(const QString& strFileName, EIconSize)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(strFileName, QMimeDatabase::MatchExtension);
    CIconList& list = SharedList();
    const auto it = list.IndexByMediaType.find(type.name());
    if (it != list.IndexByMediaType.end())
        return it->second;
    const QIcon icon = ThemeIconOfType(type);
    int nIndex = 0;
    if (!icon.isNull()) {
        nIndex = static_cast<int>(list.Icons.size());
        list.Icons.push_back(icon);
    }
    list.IndexByMediaType.emplace(type.name(), nIndex);
    return nIndex;
}

int CUseShGetFileInfo::GetIconPixelSize(EIconSize eSize)
{
    const QStyle::PixelMetric eMetric =
        eSize == EIconSize::Small ? QStyle::PM_SmallIconSize : QStyle::PM_LargeIconSize;
    return QApplication::style()->pixelMetric(eMetric);
}
