/*
 * Shows a modal QFileDialog for each request, set up from the request record, and reduces its
 * answer to one path: the first selected entry when accepted, an empty string when cancelled or
 * when nothing was selected.
 */
#include "file_dialog_service.h"

#include <QFileDialog>

CFileDialogService::~CFileDialogService() = default;

QString CFileDialogService::AskSaveFileName(QWidget* pOwner, const CSaveFileRequest& request)
{
    QFileDialog dialog(pOwner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.Filter);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    // Clearing DontConfirmOverwrite makes the dialog ask before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // An empty suggestion leaves the dialog's starting name as Qt chooses it.
    if (!request.SuggestedName.isEmpty())
        dialog.selectFile(request.SuggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

QString CFileDialogService::AskOpenFileName(QWidget* pOwner, const COpenFileRequest& request)
{
    QFileDialog dialog(pOwner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(request.Filter);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

QString CFileDialogService::AskFolder(QWidget* pOwner, const CFolderRequest& request)
{
    QFileDialog dialog(pOwner, request.Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    // Only folders are listed; files are hidden from the chooser.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Read-only hides the dialog's "new folder" command.
    dialog.setOption(QFileDialog::ReadOnly, !request.AllowNewFolder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList folders = dialog.selectedFiles();
    return folders.isEmpty() ? QString() : folders.front();
}
