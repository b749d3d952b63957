/*
 * Finds the program's read-only data files and reads the vendor settings from the installed INI
 * file. LoadInstalled passes FindDataFile's result to Load. GetHelpUrl treats the help page as a
 * web address or as a local file, and resolves relative paths through FindDataFile again.
 */
#include "product_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString ReadText(const QSettings& settings, const QString& strKey)
{
    const QVariant value = settings.value(strKey);
    // An unquoted value with commas comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    // A key that is absent gives an invalid QVariant whose text is empty, which is how missing
    // settings stay empty.
    return value.toString().trimmed();
}

}  // namespace

QString FindDataFile(const QString& strRelative)
{
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ORVANE_DATA_RELATIVE_TO_BIN)),
        QStringLiteral(ORVANE_DATA_INSTALL_DIR),
    };
    // The folder beside the executable is tried first, so the data of a build tree wins over the
    // installed copy.
    for (const QString& strFolder : folders) {
        const QFileInfo file(QDir(strFolder).filePath(strRelative));
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return {};
}

CProductConfig CProductConfig::Load(const QString& strPath)
{
    CProductConfig config;
    if (strPath.isEmpty() || !QFileInfo(strPath).isFile())
        return config;
    QSettings settings(strPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Vendor"));
    config.WebSite = ReadText(settings, QStringLiteral("WebSite"));
    config.SupportEmail = ReadText(settings, QStringLiteral("SupportEmail"));
    config.SalesEmail = ReadText(settings, QStringLiteral("SalesEmail"));
    config.Notice = ReadText(settings, QStringLiteral("Notice"));
    config.HelpPage = ReadText(settings, QStringLiteral("HelpPage"));
    return config;
}

CProductConfig CProductConfig::LoadInstalled()
{
    return Load(FindDataFile(kStrProductConfigFile));
}

QUrl CProductConfig::GetHelpUrl() const
{
    const QString strPage = HelpPage.isEmpty() ? kStrDefaultHelpPage : HelpPage;
    const QUrl url(strPage);
    // A parsed scheme alone is not enough for an address: an absolute path such as "C:/help.html"
    // can parse with a scheme, so absolute paths go on to the file check instead.
    if (!url.scheme().isEmpty() && !QDir::isAbsolutePath(strPage))
        return url;
    const QString strPath = QDir::isAbsolutePath(strPage) ? strPage : FindDataFile(strPage);
    if (strPath.isEmpty() || !QFileInfo(strPath).isFile())
        return {};
    return QUrl::fromLocalFile(strPath);
}
