// A body part: a header, its transfer-decoded content and its child parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime_header.h"

// Multiparts are split down to this depth (the loaded part is depth 0); a
// multipart nested deeper keeps its whole body as content and has no children,
// so loading never recurses further than this.
constexpr int kMaxMultipartDepth = 100;

class CMimeBody : public CMimeHeader {
public:
    CMimeBody() = default;
    CMimeBody(const CMimeBody&) = delete;
    CMimeBody& operator=(const CMimeBody&) = delete;
    ~CMimeBody() override;

    // Destroys all children, frees the content, then clears the fields.
    void Clear() override;
    int64_t GetStoreLength() const override;
    // Writes header, encoded content and children with their delimiters; -1
    // when the part has children but no boundary.
    int64_t Store(char* pBuffer, int64_t nCapacity) const override;
    // Parses a whole part from [pData, pData + nLength), appending to its fields,
    // never reading outside that range. Returns the bytes used (a closing
    // delimiter line is consumed, an epilogue is not), 0 when the header cannot
    // be parsed (fields parsed so far remain; no content, no children), -1 when
    // content memory cannot be had. The data is not kept.
    int64_t Load(const char* pData, int64_t nLength) override;
    // The same fields and part tree as Load, without decoding any part's content:
    // every content stays null. For readers that use only the parts' header fields
    // (the message list), which then skip the work and memory of the contents.
    int64_t LoadStructure(const char* pData, int64_t nLength);

    // The header's media type (no Content-Type counts as text), except for a part without
    // Content-Type directly inside a multipart/digest: that is an embedded message
    // (RFC 2046 5.1.5). A multipart inside the digest starts over with its own children.
    MediaType GetMediaType() const;
    // True for that embedded message of a digest, which has no Content-Type of its own.
    bool IsDigestMessage() const;
    bool IsText() const { return GetMediaType() == MediaText; }
    // True when the first Content-Type's value without parameters is type: white space at
    // both ends and ASCII case are ignored. type is lower case ("multipart/digest").
    bool HasContentTypeValue(std::string_view type) const;
    // A non-empty attachment name (GetAttachmentName), or a Content-Disposition of "attachment".
    bool IsAttachment() const;

    const char* GetContent() const { return m_pContent.get(); }   // null, or the content and one NUL
    int64_t GetContentLength() const { return m_nContentLength; }
    std::string_view GetContentView() const { return {m_pContent.get(), static_cast<size_t>(m_nContentLength)}; }
    // All content bytes (NUL bytes included) into strOut when there is content
    // (strOut is left alone otherwise); returns the content length.
    int64_t GetText(std::string& strOut) const;

    // Appends the non-multipart parts of this subtree, depth first, left to
    // right; returns how many were appended. The tree keeps ownership.
    int CollectLeafParts(std::vector<CMimeBody*>& parts);
    int CollectLeafParts(std::vector<const CMimeBody*>& parts) const;

    const std::vector<std::unique_ptr<CMimeBody>>& GetChildren() const { return m_Children; }
    // Makes a part through the registry, inserted before pBefore when that is a
    // child of this part, else appended.
    CMimeBody* CreatePart(std::string_view mainType, const CMimeBody* pBefore = nullptr);
    void ErasePart(CMimeBody* pChild);   // destroys it; ignored when not a child
    void DeleteAllParts();

    // Frees any content and allocates nSize bytes (length nSize); false, with no
    // content, when that fails or nSize is negative.
    bool AllocateContent(int64_t nSize);
    void FreeContent();

protected:
    int64_t LoadAtDepth(const char* pData, int64_t nLength, int nDepth, bool bDecodeContent);

private:
    const CMimeBody* m_pParent = nullptr;   // the multipart this part is a child of
    std::unique_ptr<char[]> m_pContent;
    int64_t m_nContentLength = 0;
    std::vector<std::unique_ptr<CMimeBody>> m_Children;
};
