/*
 * Carries out the preview panel's attachment requests, which the constructor connects to the
 * panel's signals. The commands work over the CPreviewAttachments the panel holds at that moment.
 * Each command first takes its own shared_ptr to them and then looks the index up through
 * FindAttachment. It reaches the window only through the hook functions: file dialogs, message
 * boxes, the desktop opener, the copies folder and the log. Paths pass between QString and the
 * std::string of the notes layer through QFile's local file-name encoding.
 */
#include "attachment_commands.h"

#include "file_dialog_service.h"
#include "orvane_static_viewer.h"
#include "preview_attachments.h"

#include "notes/attachment_files.h"

#include <QFile>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Encodes the path in the local file system's encoding; ShownPath below decodes it back for
// display.
std::string NativePath(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

QString ShownPath(const std::string& strPath)
{
    return QFile::decodeName(QByteArray::fromStdString(strPath));
}

QString ShownName(const CStoredAttachment& attachment)
{
    // The stored name is UTF-16, so it converts without a codec.
    return QString::fromStdU16String(attachment.Name);
}

}  // namespace

CAttachmentCommands::CAttachmentCommands(COrvaneStaticViewer* pPanel, CAttachmentCommandHooks hooks)
    : QObject(pPanel), m_pPanel(pPanel), m_hooks(std::move(hooks))
{
    connect(pPanel, &COrvaneStaticViewer::attachmentOpenRequested, this, &CAttachmentCommands::OpenAttachment);
    connect(pPanel, &COrvaneStaticViewer::attachmentSaveRequested, this, &CAttachmentCommands::SaveAttachment);
    connect(pPanel, &COrvaneStaticViewer::allAttachmentsSaveRequested, this,
            &CAttachmentCommands::SaveAllAttachments);
}

// Returns null when there are no attachments, the index is negative, or it is past the end. With 3
// items, index 3 returns null.
const CStoredAttachment* CAttachmentCommands::FindAttachment(int nIndex) const
{
    const auto& pAttachments = m_pPanel->GetAttachments();
    if (!pAttachments || nIndex < 0 || static_cast<size_t>(nIndex) >= pAttachments->GetItems().size())
        return nullptr;
    return &pAttachments->GetItems()[static_cast<size_t>(nIndex)];
}

// Every failure goes both to the log and to a warning box.
void CAttachmentCommands::Report(const QString& strText)
{
    m_hooks.Log(strText);
    m_hooks.ShowBox(strText, EMessageIcon::Warning);
}

void CAttachmentCommands::OpenAttachment(int nIndex)
{
    // Held here: while a box or dialog is up, a new preview must not free the bytes.
    const std::shared_ptr<const CPreviewAttachments> pHeld = m_pPanel->GetAttachments();
    const CStoredAttachment* pAttachment = FindAttachment(nIndex);
    if (!pAttachment)
        return;
    const QString strName = ShownName(*pAttachment);
    // The desktop would run a program or script rather than show it: the user gets
    // the file to look at with a tool of their choice, never a click that runs it.
    if (IsExecutableAttachment(pAttachment->Name, pAttachment->MediaType, pAttachment->Bytes)) {
        const QString strWhy = QStringLiteral("The attachment \"%1\" was not opened because it could run as a program. "
                                              "Save it, and open it only if you trust its sender.")
                                   .arg(strName);
        m_hooks.Log(strWhy);
        m_hooks.ShowBox(strWhy, EMessageIcon::Warning);
        // After the warning, the save dialog opens, so the user can still keep the file.
        SaveAttachment(nIndex);
        return;
    }
    const QString strFolder = m_hooks.OpenedCopiesPath();
    // The reason shown when the hook gives no folder, since WritePrivateCopy is then never called.
    std::string strError = "no temp folder could be made";
    std::string strPath;
    if (!strFolder.isEmpty())
        strPath = WritePrivateCopy(NativePath(strFolder), pAttachment->Name, pAttachment->Bytes, strError);
    // An empty path means no copy was written; strError holds the reason.
    if (strPath.empty()) {
        Report(QStringLiteral("The attachment \"%1\" could not be opened: %2.")
                   .arg(strName, QString::fromStdString(strError)));
        return;
    }
    // Without an application for its type the copy is still there: say where.
    if (!m_hooks.OpenUrl(QUrl::fromLocalFile(ShownPath(strPath))))
        Report(QStringLiteral("No application of this desktop opened the attachment \"%1\"; a copy is at %2.")
                   .arg(strName, ShownPath(strPath)));
}

void CAttachmentCommands::SaveAttachment(int nIndex)
{
    const std::shared_ptr<const CPreviewAttachments> pHeld = m_pPanel->GetAttachments();
    const CStoredAttachment* pAttachment = FindAttachment(nIndex);
    if (!pAttachment)
        return;
    CSaveFileRequest request;
    request.Filter = QStringLiteral("All Files (*)");
    request.SuggestedName = ShownName(*pAttachment);
    const QString strPath = m_hooks.FileDialogs().AskSaveFileName(m_pPanel->window(), request);
    if (strPath.isEmpty())
        return;
    // The report and the log use the attachment's shown name and the path the user chose. The log
    // line is written only on success.
    std::string strError;
    // The dialog has asked before an existing file is replaced.
    if (SaveAttachmentAs(NativePath(strPath), pAttachment->Bytes, true, strError) != ESaveResult::Saved) {
        Report(QStringLiteral("The attachment \"%1\" could not be saved as %2: %3.")
                   .arg(request.SuggestedName, strPath, QString::fromStdString(strError)));
        return;
    }
    m_hooks.Log(QStringLiteral("Saved the attachment \"%1\" as %2.").arg(request.SuggestedName, strPath));
}

void CAttachmentCommands::SaveAllAttachments()
{
    const std::shared_ptr<const CPreviewAttachments> pHeld = m_pPanel->GetAttachments();
    // No attachments means no folder dialog is shown at all.
    if (!pHeld || pHeld->GetItems().empty())
        return;
    const QString strFolder = m_hooks.FileDialogs().AskFolder(
        m_pPanel->window(), CFolderRequest{QStringLiteral("Save All Attachments"), true});
    if (strFolder.isEmpty())
        return;
    std::vector<std::string> vecPaths;
    std::string strError;
    // The :: prefix calls the free function of the notes layer, not this member of the same name.
    // vecPaths lists every file written even when the call fails, so the loop logs partial work
    // before the failure is reported.
    const bool bSaved = ::SaveAllAttachments(NativePath(strFolder), pHeld->GetItems(), vecPaths, strError);
    for (const std::string& strPath : vecPaths)
        m_hooks.Log(QStringLiteral("Saved the attachment %1.").arg(ShownPath(strPath)));
    if (!bSaved)
        Report(QStringLiteral("Not every attachment could be saved in %1: %2.")
                   .arg(strFolder, QString::fromStdString(strError)));
}
