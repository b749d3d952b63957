#pragma once
// The attachments of a previewed message, kept with the parsed message their bytes
// live in, so that opening or saving one takes the stored bytes without reading or
// parsing the message again on the window's thread.

#include "mail/mail_record.h"
#include "notes/attachment_files.h"

#include <vector>

class CPreviewAttachments {
public:
    // Takes record (built with Parts.Attachments) and lists what Save stores of it.
    explicit CPreviewAttachments(CMailRecord record);
    CPreviewAttachments(const CPreviewAttachments&) = delete;
    CPreviewAttachments& operator=(const CPreviewAttachments&) = delete;

    // In part order, named as the database stores them; the views live as long as this.
    [[nodiscard]] const std::vector<CStoredAttachment>& GetItems() const { return m_vItems; }

private:
    CMailRecord m_record;
    std::vector<CStoredAttachment> m_vItems;
};
