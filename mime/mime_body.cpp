/*
 * Holds one MIME part as a header, its transfer-decoded content and an owned list of child parts,
 * and moves a part tree to and from wire form. LoadAtDepth parses the header, finds the first
 * boundary delimiter, and decodes the content before it through a registry coder. It then loads
 * each delimited child recursively, down to kMaxMultipartDepth. Store writes the same structure
 * back, with GetStoreLength giving its size. m_pParent is set on each child at creation, which
 * lets a part inside a multipart/digest count as an embedded message.
 */
#include "mime_body.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mime_char.h"
#include "mime_code.h"
#include "mime_coder_registry.h"

namespace {

// The first delimiter line start ("\r\n--" + boundary) wholly inside [from, end).
// Found by its dashes: a base64 body has none, so the search passes over it in one
// vector scan instead of matching the whole delimiter at every byte.
const char* FindDelimiter(const char* from, const char* end, std::string_view strDelimiter)
{
    const auto nSize = static_cast<std::ptrdiff_t>(strDelimiter.size());
    if (end - from < nSize) return nullptr;
    // For delimiter "\r\n--ab" (6 bytes) in 10 bytes, pLastDash = from + 6, so pStart = from + 4
    // is the last start whose six bytes end at end.
    const char* const pLastDash = end - nSize + 2;  // the first dash of the last place it fits
    // Starting two bytes in keeps pStart at or after from. A dash that does not start a delimiter
    // is stepped past by ++pDash.
    for (const char* pDash = from + 2; pDash <= pLastDash; ++pDash) {
        pDash = static_cast<const char*>(std::memchr(pDash, '-', static_cast<size_t>(pLastDash - pDash + 1)));
        if (!pDash) return nullptr;
        const char* pStart = pDash - 2;
        if (pStart[1] == '\n' && std::memcmp(pStart, strDelimiter.data(), strDelimiter.size()) == 0)
            return pStart;
    }
    return nullptr;
}

}  // namespace

CMimeBody::~CMimeBody()
{
    CMimeBody::Clear();
}

void CMimeBody::Clear()
{
    DeleteAllParts();
    FreeContent();
    CMimeHeader::Clear();
}

MediaType CMimeBody::GetMediaType() const
{
    return IsDigestMessage() ? MediaMessage : CMimeHeader::GetMediaType();
}

bool CMimeBody::IsDigestMessage() const
{
    // Needs a parent, no Content-Type of its own, and a parent whose first Content-Type value is
    // multipart/digest. A part loaded on its own has no parent, so it is never a digest message.
    return m_pParent && !FindField("Content-Type") && m_pParent->HasContentTypeValue("multipart/digest");
}

bool CMimeBody::HasContentTypeValue(std::string_view type) const
{
    const CMimeHeaderField* pField = FindField("Content-Type");
    return pField && EqualsNoCase(TrimMimeSpace(pField->GetPlainValue()), type);
}

bool CMimeBody::IsAttachment() const
{
    return HasAttachmentDisposition() || !GetAttachmentName().empty();
}

int64_t CMimeBody::GetText(std::string& strOut) const
{
    if (m_pContent) strOut.assign(m_pContent.get(), static_cast<size_t>(m_nContentLength));
    return m_nContentLength;
}

int CMimeBody::CollectLeafParts(std::vector<CMimeBody*>& parts)
{
    // A multipart with no children, such as one nested past kMaxMultipartDepth or one without a
    // boundary, adds no part and counts 0.
    if (GetMediaType() != MediaMultipart) {
        parts.push_back(this);
        return 1;
    }
    int nCount = 0;
    for (const auto& pChild : m_Children) nCount += pChild->CollectLeafParts(parts);
    return nCount;
}

int CMimeBody::CollectLeafParts(std::vector<const CMimeBody*>& parts) const
{
    if (GetMediaType() != MediaMultipart) {
        parts.push_back(this);
        return 1;
    }
    int nCount = 0;
    for (const auto& pChild : m_Children) nCount += static_cast<const CMimeBody&>(*pChild).CollectLeafParts(parts);
    return nCount;
}

CMimeBody* CMimeBody::CreatePart(std::string_view mainType, const CMimeBody* pBefore)
{
    std::unique_ptr<CMimeBody> pPart = CMimeCoderRegistry::Instance().CreateBodyPart(mainType);
    CMimeBody* pRaw = pPart.get();
    // Set before the child is loaded, because the child's LoadAtDepth asks GetMediaType, which
    // reads the parent through IsDigestMessage.
    pRaw->m_pParent = this;
    // appending is the loader's case: no search, or a message of many parts loads in quadratic time
    const auto it = pBefore ? std::find_if(m_Children.begin(), m_Children.end(),
                                           [pBefore](const auto& pChild) { return pChild.get() == pBefore; })
                            : m_Children.end();
    // m_Children owns the part from here; pRaw stays valid until ErasePart, DeleteAllParts or
    // Clear.
    m_Children.insert(it, std::move(pPart));
    return pRaw;
}

void CMimeBody::ErasePart(CMimeBody* pChild)
{
    const auto it = std::find_if(m_Children.begin(), m_Children.end(),
                                 [pChild](const auto& p) { return p.get() == pChild; });
    if (it != m_Children.end()) m_Children.erase(it);
}

void CMimeBody::DeleteAllParts()
{
    for (auto& pChild : m_Children) pChild.reset();
    m_Children.clear();
}

bool CMimeBody::AllocateContent(int64_t nSize)
{
    FreeContent();
    if (nSize < 0) return false;
    try {
        // no zero fill: the decoder overwrites what it uses
        m_pContent = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(nSize));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_nContentLength = nSize;
    return true;
}

void CMimeBody::FreeContent()
{
    m_pContent.reset();
    m_nContentLength = 0;
}

int64_t CMimeBody::Load(const char* pData, int64_t nLength)
{
    return LoadAtDepth(pData, nLength, 0, true);
}

int64_t CMimeBody::LoadStructure(const char* pData, int64_t nLength)
{
    return LoadAtDepth(pData, nLength, 0, false);
}

int64_t CMimeBody::LoadAtDepth(const char* pData, int64_t nLength, int nDepth, bool bDecodeContent)
{
    const int64_t nHeader = CMimeHeader::Load(pData, nLength);
    if (nHeader == 0) return 0;
    FreeContent();
    const char* const pEnd = pData + nLength;
    const char* pBody = pData + nHeader;
    const char* pContentEnd = pEnd;

    std::string strDelimiter;
    // Past the depth limit, or with no boundary, pContentEnd stays at pEnd and the whole body
    // becomes content.
    if (nDepth < kMaxMultipartDepth && GetMediaType() == MediaMultipart) {
        const std::string strBoundary = GetBoundary();
        if (!strBoundary.empty()) {
            strDelimiter = "\r\n--" + strBoundary;
            // the blank line's CR LF may start the first delimiter, so search from two bytes back
            const char* pFirst = FindDelimiter(pData + std::max<int64_t>(0, nHeader - 2), pEnd, strDelimiter);
            if (pFirst) pContentEnd = pFirst + 2;
        }
    }

    if (bDecodeContent && pContentEnd > pBody) {
        std::unique_ptr<CMimeCodeBase> pCoder = CMimeCoderRegistry::Instance().CreateTransferCoder(GetTransferEncoding());
        pCoder->SetInput(pBody, pContentEnd - pBody, false);
        const int64_t nBound = pCoder->GetOutputLength();
        // The bytes past nBound hold the NUL written after the decoded bytes, so content decoded
        // here is always followed by one.
        if (!AllocateContent(nBound + 4)) return -1;
        const int64_t nDecoded = pCoder->GetOutput(m_pContent.get(), nBound);
        m_pContent[static_cast<size_t>(nDecoded)] = '\0';
        m_nContentLength = nDecoded;
    }
    pBody = pContentEnd;
    if (pBody == pEnd) return pBody - pData;

    // pBody is at the first delimiter's dashes; step back onto its CR LF
    const char* pDelimiter = pBody - 2;
    const CMimeCoderRegistry& registry = CMimeCoderRegistry::Instance();
    // Each pass starts with pDelimiter on the CR of a delimiter line. FindDelimiter leaves pNext
    // the same way, and a null pNext ends the loop after the last part.
    while (pDelimiter && pDelimiter < pEnd) {
        const char* pLineEnd = FindMimeCrLf(pDelimiter + 2, pEnd);
        if (!pLineEnd) break;   // whatever follows the delimiter on its line is ignored
        const char* pPart = pLineEnd + 2;
        const char* pAfter = pDelimiter + strDelimiter.size();
        // Tested only after a line end was found: a closing delimiter with no CR LF after it ends
        // the loop at the break above, and the whole range counts as used.
        if (pEnd - pAfter >= 2 && pAfter[0] == '-' && pAfter[1] == '-') return pPart - pData;

        const char* pNext = FindDelimiter(pPart, pEnd, strDelimiter);
        // A part's range stops at the CR of the next delimiter, so its content excludes that CR
        // LF. The last part, with no delimiter after it, runs to pEnd.
        const char* pPartEnd = pNext ? pNext : pEnd;
        std::string strMainType;
        // The header is parsed here only to pick a registered class by main type. Without such
        // classes the main type stays empty, and the child's own load parses the header.
        if (registry.HasBodyPartClasses()) {
            CMimeHeader partHeader;
            (void)partHeader.Load(pPart, pPartEnd - pPart);
            strMainType = partHeader.GetMainType();
        }
        CMimeBody* pChild = CreatePart(strMainType);
        const int64_t nChild = pChild->LoadAtDepth(pPart, pPartEnd - pPart, nDepth + 1, bDecodeContent);
        // Only -1 aborts, and the failed child is removed so the tree keeps no half-loaded part. A
        // child whose header cannot be parsed returns 0 and stays.
        if (nChild < 0) {
            ErasePart(pChild);
            return nChild;
        }
        pDelimiter = pNext;
    }
    return pEnd - pData;
}

int64_t CMimeBody::GetStoreLength() const
{
    int64_t nLength = CMimeHeader::GetStoreLength();
    if (m_pContent && m_nContentLength > 0) {
        std::unique_ptr<CMimeCodeBase> pCoder = CMimeCoderRegistry::Instance().CreateTransferCoder(GetTransferEncoding());
        pCoder->SetInput(m_pContent.get(), m_nContentLength, true);
        nLength += pCoder->GetOutputLength();
    }
    if (m_Children.empty()) return nLength;
    const int64_t nBoundary = static_cast<int64_t>(GetBoundary().size());
    // Each child costs "\r\n--" + boundary + "\r\n" (boundary + 6 bytes), and the closing line
    // costs boundary + 8. Boundary "ab" with two children adds 8 + 8 + 10. Store may trim two
    // bytes before the first delimiter, so this can exceed its output by two.
    for (const auto& pChild : m_Children) nLength += nBoundary + 6 + pChild->GetStoreLength();
    return nLength + nBoundary + 8;
}

int64_t CMimeBody::Store(char* pBuffer, int64_t nCapacity) const
{
    int64_t nOffset = CMimeHeader::Store(pBuffer, nCapacity);
    if (nOffset == 0) return 0;
    if (m_pContent && m_nContentLength > 0) {
        std::unique_ptr<CMimeCodeBase> pCoder = CMimeCoderRegistry::Instance().CreateTransferCoder(GetTransferEncoding());
        pCoder->SetInput(m_pContent.get(), m_nContentLength, true);
        nOffset += pCoder->GetOutput(pBuffer + nOffset, nCapacity - nOffset);
    }
    if (m_Children.empty()) return nOffset;
    const std::string strBoundary = GetBoundary();
    if (strBoundary.empty()) return -1;

    const std::string strDelimiter = "\r\n--" + strBoundary + "\r\n";
    bool bFirst = true;
    for (const auto& pChild : m_Children) {
        // the first delimiter's CR LF takes the place of one that ends the output so far
        if (bFirst && nOffset >= 2 && pBuffer[nOffset - 2] == '\r' && pBuffer[nOffset - 1] == '\n') nOffset -= 2;
        bFirst = false;
        // A delimiter that does not fit ends the store with what was written so far; the closing
        // line below is likewise left out when it does not fit.
        if (nCapacity - nOffset < static_cast<int64_t>(strDelimiter.size())) return nOffset;
        std::memcpy(pBuffer + nOffset, strDelimiter.data(), strDelimiter.size());
        nOffset += static_cast<int64_t>(strDelimiter.size());
        const int64_t nChild = pChild->Store(pBuffer + nOffset, nCapacity - nOffset);
        if (nChild < 0) return nChild;
        nOffset += nChild;
    }
    const std::string strClose = "\r\n--" + strBoundary + "--\r\n";
    if (nCapacity - nOffset >= static_cast<int64_t>(strClose.size())) {
        std::memcpy(pBuffer + nOffset, strClose.data(), strClose.size());
        nOffset += static_cast<int64_t>(strClose.size());
    }
    return nOffset;
}
