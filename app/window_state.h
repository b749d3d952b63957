#pragma once
// What the window's commands share between runs: the chosen source folder, the
// temp folder and its workspace, and the output options. Owned by the main window
// and handed to the dialogs and jobs that read or change it; nothing else keeps a
// copy that could go stale.

#include "output_options.h"
#include "temp_workspace.h"

#include "foldertree/folder_listing.h"
#include "mail/mail_read_options.h"

#include <QString>

class CWindowState {
public:
    // strTempFolder is the folder the workspace is made under; empty means the
    // system temp folder.
    explicit CWindowState(QString strTempFolder = {});
    // Removes the opened attachment copies: they are the window's, not the system's.
    ~CWindowState();
    CWindowState(const CWindowState&) = delete;
    CWindowState& operator=(const CWindowState&) = delete;

    // Chosen in the source folder dialog; empty until then.
    [[nodiscard]] const QString& GetSourceFolderPath() const { return m_strSourceFolderPath; }
    void SetSourceFolderPath(QString strPath) { m_strSourceFolderPath = std::move(strPath); }

    // Empty means the system temp folder. Switching does not touch the workspace
    // under the old folder: clear it first when it is to go.
    [[nodiscard]] const QString& GetTempFolderPath() const { return m_strTempFolderPath; }
    void SetTempFolderPath(QString strPath) { m_strTempFolderPath = std::move(strPath); }

    // Written by the output options dialog and by a finished conversion.
    [[nodiscard]] COutputOptions& GetOutputOptions() { return m_optionsOutput; }
    [[nodiscard]] const COutputOptions& GetOutputOptions() const { return m_optionsOutput; }

    // Which files the next Open takes as messages; EmlName until chosen.
    [[nodiscard]] EMessageFileRule GetMessageFileRule() const { return m_ruleMessageFiles; }
    void SetMessageFileRule(EMessageFileRule rule) { m_ruleMessageFiles = rule; }

    // The charset label that header and body bytes without a declared charset are
    // read in ("windows-1251", "cp949"...). Empty: the environment's code page
    // (CAnsiCodePage::FromEnvironment), as when nothing was chosen.
    [[nodiscard]] const QString& GetAnsiCodePage() const { return m_strAnsiCodePage; }
    void SetAnsiCodePage(QString strLabel) { m_strAnsiCodePage = std::move(strLabel); }
    // How the listing, the preview and the conversion read messages: the chosen code
    // page, or the environment's when none is chosen or the chosen one is unusable.
    [[nodiscard]] CMailReadOptions GetReadOptions() const;

    // The workspace under the temp folder, ending with "/", created when missing;
    // empty when no folder could be made. Any thread, while the temp folder does
    // not change.
    [[nodiscard]] QString GetWorkspacePath();
    // Empties and removes the workspace; failures are ignored. Window's thread
    // only, while no worker runs.
    void ClearWorkspace();
    // The private folder for attachment copies opened with the desktop's
    // application, ending with "/"; ClearWorkspace leaves it, RemoveOpenedCopies
    // and the end of this state remove it. Empty when no folder could be made.
    // Window's thread only.
    [[nodiscard]] QString GetOpenedCopiesPath();
    void RemoveOpenedCopies();
    // Removes what earlier killed runs of this user left beside the workspace.
    void ClearLeftoverWorkspaces();

private:
    [[nodiscard]] std::string GetWorkspaceBase() const;

    QString m_strSourceFolderPath;
    QString m_strTempFolderPath;
    COutputOptions m_optionsOutput;
    EMessageFileRule m_ruleMessageFiles = EMessageFileRule::EmlName;
    QString m_strAnsiCodePage;
    CTempWorkspace m_workspace;
};
