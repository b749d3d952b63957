#include "preview_worker.h"

#include "preview_files.h"

#include "mime/eml_file.h"
#include "mime/mail_summary.h"

#include <QFile>

namespace {

bool IsPlainFileName(const QString& strName)
{
    return !strName.isEmpty() && !strName.contains(u'/') && strName != QStringLiteral(".")
           && strName != QStringLiteral("..");
}

}  // namespace

QStringList SplitAttachmentNames(const QString& strNames)
{
    if (strNames.isEmpty())
        return {};
    return strNames.split(u',');
}

CPreparedPreview PreparePreview(const CPreviewRequest& request, const QString& strWorkspace)
{
    CPreparedPreview prepared;
    if (!IsPlainFileName(request.FileName))
        return prepared;
    const QString strFolder = request.FolderPath.endsWith(u'/') ? request.FolderPath : request.FolderPath + u'/';
    CEmlBuffer buffer;
    if (ReadEmlFile(QFile::encodeName(strFolder + request.FileName).toStdString(), buffer) != EmlReadStatus::Ok)
        return prepared;
    prepared.Read = true;

    const CMailPreview preview = BuildMailPreview(buffer.pData.get(), buffer.nLength);
    prepared.AttachmentNames = SplitAttachmentNames(QString::fromStdU16String(preview.AttachmentNames));
    // The buffer holds a NUL after the message: the copy takes it too.
    prepared.PagePath = WriteWorkspaceFile(
        strWorkspace, QStringLiteral(".mht"),
        QByteArray::fromRawData(buffer.pData.get(), static_cast<qsizetype>(buffer.nLength + 1)));
    return prepared;
}
