#pragma once
// LNAttachment: one file attachment of a document: its name, size, the file's created
// and modified times, the media type and Content-ID of the part it came from (empty when
// unknown), and (when it was read with them) its bytes. A value: copies share
// the bytes, which never change.

#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_string.h"

#include <cstdint>
#include <memory>
#include <string>

class LNAttachment {
public:
    LNAttachment() = default;
    LNAttachment(LNString strName, int64_t nSize, LNDatetime created, LNDatetime modified,
                 std::shared_ptr<const std::string> pContent);

    [[nodiscard]] bool IsNull() const { return m_strName.IsEmpty(); }
    [[nodiscard]] const LNString& GetAttachmentName() const { return m_strName; }
    [[nodiscard]] int64_t GetSize() const { return m_nSize; }
    [[nodiscard]] const LNDatetime& GetCreated() const { return m_dtCreated; }
    [[nodiscard]] const LNDatetime& GetLastModified() const { return m_dtModified; }
    // False when the attachment was read without its bytes (see CNotesStoreReader).
    [[nodiscard]] bool HasContent() const { return m_pContent != nullptr; }
    // The bytes; empty when HasContent() is false.
    [[nodiscard]] const std::string& GetContent() const;
    [[nodiscard]] const std::shared_ptr<const std::string>& GetContentPointer() const
    {
        return m_pContent;
    }
    // Place among the document's items and attachments, counted from 1.
    [[nodiscard]] int64_t GetPosition() const { return m_nPosition; }
    void SetPosition(int64_t nPosition) { m_nPosition = nPosition; }
    // "image/png"; empty when not known (a file, or a database of schema version 2).
    [[nodiscard]] const std::string& GetMediaType() const { return m_strMediaType; }
    // The Content-ID without angle brackets, by which an HTML body refers to the part
    // ("cid:..."); empty when the part had none.
    [[nodiscard]] const std::string& GetContentId() const { return m_strContentId; }
    void SetPartInfo(std::string strMediaType, std::string strContentId)
    {
        m_strMediaType = std::move(strMediaType);
        m_strContentId = std::move(strContentId);
    }

private:
    LNString m_strName;
    int64_t m_nSize = 0;
    LNDatetime m_dtCreated;
    LNDatetime m_dtModified;
    std::shared_ptr<const std::string> m_pContent;
    int64_t m_nPosition = 0;
    std::string m_strMediaType;
    std::string m_strContentId;
};
