#pragma once
// The file work of a message preview, done on the worker thread: the message is
// read, its attachment names are taken, and a copy is written into the workspace
// for the browser to show. Nothing here touches a widget.

#include <QString>
#include <QStringList>

#include "preview_attachments.h"
#include "preview_document.h"

#include "foldertree/mailbox_file.h"
#include "mail/mail_read_options.h"

#include <memory>
#include <optional>
#include <string>

// What a preview needs of the clicked row, taken on the window's thread when the
// row is clicked, so the worker never reads the grid.
struct CPreviewRequest {
    // Native bytes, as listed: a name that is not valid in the locale's encoding
    // still names its file.
    std::string FolderPath;  // the listed folder
    std::string FileName;    // the message's file in it: a name, not a path
    // The row's cells, shown as the header texts.
    QString ToText;
    QString FromText;
    QString SubjectText;
    QString DateText;
    // Set when FolderPath is a mailbox file: the message's place in it.
    std::optional<CMailboxSpan> MailboxSpan;
};

struct CPreparedPreview {
    bool Read = false;            // the message file could be read; else nothing is shown
    QString PagePath;             // its copy in the workspace; empty when none could be made
    QStringList AttachmentNames;  // what Save stores of the message, by the names it stores them under
    // The same attachments with their stored bytes, for opening and saving; null when
    // the message was not read.
    std::shared_ptr<const CPreviewAttachments> Attachments;
    // What the browser shows for the copy, made here rather than on the window's thread.
    std::shared_ptr<const CPreviewDocument> Document;
};

struct CMailRecord;

// Reads FolderPath/FileName by the line-end rule of .eml files (or, with MailboxSpan,
// that message of the mailbox file FolderPath, as the listing read it), with options,
// and writes the bytes read and one zero byte after them to a new "Tmp" + hex + ".mht"
// file in strWorkspace. A FileName holding "/" or naming "." or ".." is not read.
[[nodiscard]] CPreparedPreview PreparePreview(const CPreviewRequest& request, const QString& strWorkspace,
                                              const CMailReadOptions& options);

// The names of attachments, in order (ListStoredAttachments names them as Save does:
// a part without a usable name as "attachment-N" with its type's extension).
[[nodiscard]] QStringList ListStoredAttachmentNames(const std::vector<CStoredAttachment>& vecAttachments);
