#include "window_state.h"

#include <QDir>
#include <QFile>

CWindowState::CWindowState(QString strTempFolder) : m_strTempFolderPath(std::move(strTempFolder)) {}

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
