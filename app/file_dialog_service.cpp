#include "file_dialog_service.h"

#include <QFileDialog>

CFileDialogService::~CFileDialogService() = default;

QString CFileDialogService::AskSaveFileName(QWidget* pOwner, const CSaveFileRequest& request)
{
    QFileDialog dialog(pOwner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.strFilter);
    dialog.setDefaultSuffix(request.strDefaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}
