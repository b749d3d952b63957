/*
 * Reads and writes the window's remembered choices as QSettings keys in a Window and an Output
 * group, at the application's default settings location. Loading changes only values whose key is
 * present, so a missing key keeps what the state already held. Loaded values go into the state
 * through its setters, or, for the output options, straight into the COutputOptions that the state
 * returns by reference.
 */
#include "app_settings.h"

#include "window_state.h"

#include "platform/ansi_code_page.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kStrSourceFolderKey = QStringLiteral("Window/SourceFolder");
const QString kStrTempFolderKey = QStringLiteral("Window/TempFolder");
const QString kStrAllFilesKey = QStringLiteral("Window/AllFiles");
const QString kStrCodePageKey = QStringLiteral("Window/AnsiCodePage");
const QString kStrDestinationKey = QStringLiteral("Output/Destination");
const QString kStrExistingKey = QStringLiteral("Output/UseExistingDatabase");
const QString kStrHtmlKey = QStringLiteral("Output/SaveAsHtml");
const QString kStrSkipExistingKey = QStringLiteral("Output/SkipExisting");

// The value is replaced only when the key exists, so the caller's value serves as the default.
void LoadText(const QSettings& settings, const QString& strKey, QString& strValue)
{
    if (settings.contains(strKey))
        strValue = settings.value(strKey).toString();
}

void LoadFlag(const QSettings& settings, const QString& strKey, bool& bValue)
{
    if (settings.contains(strKey))
        bValue = settings.value(strKey).toBool();
}

}  // namespace

void LoadWindowSettings(CWindowState& state)
{
    const QSettings settings;
    // Seeded with the current path, so a missing key sets the same path back. The path is kept
    // even if the folder is gone.
    QString strText = state.GetSourceFolderPath();
    LoadText(settings, kStrSourceFolderKey, strText);
    state.SetSourceFolderPath(strText);
    // The temp folder starts empty instead of from the state, so only a stored, non-empty path
    // that names an existing directory replaces the state's.
    strText.clear();
    LoadText(settings, kStrTempFolderKey, strText);
    if (!strText.isEmpty() && QFileInfo(strText).isDir())
        state.SetTempFolderPath(strText);

    // Seeded from the current rule. A stored true selects AnyMessage and a stored false selects
    // EmlName.
    bool bAllFiles = state.GetMessageFileRule() == EMessageFileRule::AnyMessage;
    LoadFlag(settings, kStrAllFilesKey, bAllFiles);
    state.SetMessageFileRule(bAllFiles ? EMessageFileRule::AnyMessage : EMessageFileRule::EmlName);
    // A missing key reads as empty and is skipped. A label is kept only when
    // CAnsiCodePage::FromLabel accepts it.
    strText = settings.value(kStrCodePageKey).toString();
    // the settings file is the user's to edit: a label no reader knows is not kept
    if (!strText.isEmpty() && CAnsiCodePage::FromLabel(strText.toStdString()))
        state.SetAnsiCodePage(strText);

    // A reference, so each LoadText and LoadFlag below writes into the state itself.
    COutputOptions& options = state.GetOutputOptions();
    LoadText(settings, kStrDestinationKey, options.DestinationPath);
    LoadFlag(settings, kStrExistingKey, options.UseExistingDatabase);
    LoadFlag(settings, kStrHtmlKey, options.SaveAsHtml);
    LoadFlag(settings, kStrSkipExistingKey, options.SkipExisting);
}

void SaveWindowSettings(const CWindowState& state)
{
    QSettings settings;
    settings.setValue(kStrSourceFolderKey, state.GetSourceFolderPath());
    settings.setValue(kStrTempFolderKey, state.GetTempFolderPath());
    settings.setValue(kStrAllFilesKey, state.GetMessageFileRule() == EMessageFileRule::AnyMessage);
    settings.setValue(kStrCodePageKey, state.GetAnsiCodePage());
    const COutputOptions& options = state.GetOutputOptions();
    settings.setValue(kStrDestinationKey, options.DestinationPath);
    settings.setValue(kStrExistingKey, options.UseExistingDatabase);
    settings.setValue(kStrHtmlKey, options.SaveAsHtml);
    settings.setValue(kStrSkipExistingKey, options.SkipExisting);
    // sync writes the file now instead of whenever QSettings would.
    settings.sync();
}
