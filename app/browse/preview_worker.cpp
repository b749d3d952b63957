#include "preview_worker.h"

#include "preview_files.h"

#include "mail/eml_file.h"
#include "mail/mail_summary.h"

namespace {

bool IsPlainFileName(const std::string& strName)
{
    return !strName.empty() && strName.find('/') == std::string::npos && strName.find('\0') == std::string::npos
           && strName != "." && strName != "..";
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
    std::string strPath = request.FolderPath;
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    strPath += request.FileName;
    CEmlBuffer buffer;
    if (ReadEmlFile(strPath, buffer) != EEmlReadStatus::Ok)
        return prepared;
    prepared.Read = true;

    const CMailPreview preview = BuildMailPreview(buffer.Data.get(), buffer.Length);
    prepared.AttachmentNames = SplitAttachmentNames(QString::fromStdU16String(preview.AttachmentNames));
    // The buffer holds a NUL after the message: the copy takes it too.
    prepared.PagePath = WriteWorkspaceFile(
        strWorkspace, QStringLiteral(".mht"),
        QByteArray::fromRawData(buffer.Data.get(), static_cast<qsizetype>(buffer.Length + 1)));
    return prepared;
}
