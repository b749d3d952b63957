/*
 * Prepares a message preview off the window's thread. The clicked row's message is read, either
 * from its own file or from its span in a mailbox file, and parsed once into a mail record. Its
 * bytes, with the trailing NUL, are copied into the workspace as a ".mht" page, and the record
 * yields both the browser's document and the attachments, which are moved into a shared object
 * that also gives their names.
 */
#include "preview_worker.h"

#include "preview_files.h"

#include "foldertree/message_scan.h"
#include "mail/eml_file.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"

#include <utility>

namespace {

bool IsPlainFileName(const std::string& strName)
{
    // Keeps the name inside the listed folder. An embedded NUL is refused because it would cut the
    // path short once it reaches the system as a C string.
    return !strName.empty() && strName.find('/') == std::string::npos && strName.find('\0') == std::string::npos
           && strName != "." && strName != "..";
}

}  // namespace

QStringList ListStoredAttachmentNames(const std::vector<CStoredAttachment>& vecAttachments)
{
    QStringList names;
    for (const CStoredAttachment& attachment : vecAttachments)
        names.push_back(QString::fromStdU16String(attachment.Name));
    return names;
}

CPreparedPreview PreparePreview(const CPreviewRequest& request, const QString& strWorkspace,
                               const CMailReadOptions& options)
{
    CPreparedPreview prepared;
    // Read stays false, so the job emits nothing and the panel stays reset.
    if (!IsPlainFileName(request.FileName))
        return prepared;
    CEmlBuffer buffer;
    if (request.MailboxSpan) {
        std::string strError;
        if (ReadMailboxEntry(request.FolderPath, *request.MailboxSpan, options.MaxFileSize, buffer, strError)
            != EReadFileStatus::Ok)
            return prepared;
    } else if (ReadEmlFile(JoinFolderPath(request.FolderPath, request.FileName), buffer, nullptr, options.MaxFileSize)
               != EReadFileStatus::Ok) {
        return prepared;
    }
    // Set as soon as the bytes are in, even if writing the copy fails below: PagePath is then
    // empty, but the document and attachments are still made.
    prepared.Read = true;

    // One parse gives the attachments, the body texts and the parts "cid:" names.
    CMailRecord record =
        BuildMailRecord({buffer.Data.get(), static_cast<std::size_t>(buffer.Length)}, GetPreviewNeeds(), options);
    // The buffer holds a NUL after the message: the copy takes it too.
    const QByteArray copy = QByteArray::fromRawData(buffer.Data.get(), static_cast<qsizetype>(buffer.Length + 1));
    prepared.PagePath = WriteWorkspaceFile(strWorkspace, QStringLiteral(".mht"), copy);
    prepared.Document = std::make_shared<const CPreviewDocument>(BuildMessageDocument(*record.Message, record.Bodies));
    // The record moves with its message, so the attachments' views stay valid.
    auto pAttachments = std::make_shared<const CPreviewAttachments>(std::move(record));
    // The names are taken after the move, from the object that now owns the record.
    prepared.AttachmentNames = ListStoredAttachmentNames(pAttachments->GetItems());
    prepared.Attachments = std::move(pAttachments);
    return prepared;
}
