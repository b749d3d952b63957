#include "window_state.h"

#include <QDir>
#include <QFile>

CWindowState::CWindowState(QString strTempFolder) : m_strTempFolderPath(std::move(strTempFolder)) {}

CWindowState::~CWindowState()
{
    RemoveOpenedCopies();
}

CMailReadOptions CWindowState::GetReadOptions() const
{
    CMailReadOptions options = MakeMailReadOptionsFromEnvironment();
    if (!m_strAnsiCodePage.isEmpty()) {
        if (std::optional<CAnsiCodePage> codePage = CAnsiCodePage::FromLabel(m_strAnsiCodePage.toStdString()))
            options.AnsiCodePage = *codePage;
    }
    return options;
}

std::string CWindowState::GetWorkspaceBase() const
{
    const QString strBase = m_strTempFolderPath.isEmpty() ? QDir::tempPath() : m_strTempFolderPath;
    return QFile::encodeName(strBase).toStdString();
}

QString CWindowState::GetWorkspacePath()
{
    return QFile::decodeName(QByteArray::fromStdString(m_workspace.GetWorkspacePath(GetWorkspaceBase())));
}

void CWindowState::ClearWorkspace()
{
    m_workspace.ClearWorkspace(GetWorkspaceBase());
}

void CWindowState::ClearLeftoverWorkspaces()
{
    m_workspace.ClearLeftoverWorkspaces(GetWorkspaceBase());
}

QString CWindowState::GetOpenedCopiesPath()
{
    return QFile::decodeName(QByteArray::fromStdString(m_workspace.GetOpenedCopiesPath(GetWorkspaceBase())));
}

void CWindowState::RemoveOpenedCopies()
{
    m_workspace.RemoveOpenedCopies();
}
