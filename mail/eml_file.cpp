#include "mail/eml_file.h"

#include "mime/mime_char.h"
#include "platform/read_file.h"

#include <cstring>
#include <new>

namespace {

// Allocation that reports failure instead of throwing: a huge message must not end the
// program.
std::unique_ptr<char[]> AllocateBuffer(int64_t nSize)
{
    try {
        return std::make_unique_for_overwrite<char[]>(static_cast<size_t>(nSize));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EReadFileStatus Fail(EReadFileStatus status, std::string* pError, const char* pReason = nullptr)
{
    if (pError)
        *pError = pReason ? pReason : DescribeReadFileStatus(status);
    return status;
}

const char* FindLineFeed(const char* pFrom, const char* pEnd)
{
    return static_cast<const char*>(std::memchr(pFrom, '\n', static_cast<size_t>(pEnd - pFrom)));
}

bool IsBareLineFeed(const char* pStart, const char* pLf)
{
    return pLf == pStart || pLf[-1] != '\r';
}

int64_t CountBareLineFeeds(const char* pStart, const char* pEnd)
{
    int64_t nCount = 0;
    for (const char* pLf = pStart; (pLf = FindLineFeed(pLf, pEnd)) != nullptr; ++pLf)
        nCount += IsBareLineFeed(pStart, pLf) ? 1 : 0;
    return nCount;
}

// The CRs the line-end rule inserts into the bytes: one per bare LF, or none when
// they hold a CR LF pair before their first NUL byte.
int64_t CountCrsToInsert(const char* pBytes, const char* pEnd)
{
    // The text counts as having CR LF when one comes before its first NUL byte, as a
    // search of the text as a C string finds it. Only the bytes before the first CR LF
    // need checking for a NUL: a file is not scanned twice to learn it has none.
    const char* pFirstCrLf = FindMimeCrLf(pBytes, pEnd);
    const bool bHasCrLf =
        pFirstCrLf != nullptr && std::memchr(pBytes, '\0', static_cast<size_t>(pFirstCrLf - pBytes)) == nullptr;
    return bHasCrLf ? 0 : CountBareLineFeeds(pBytes, pEnd);
}

// Writes the nLength bytes at pFrom to pTo with a CR before each bare LF, nCrs in
// all. It works from the end, so that pTo may be pFrom when the CRs fit after the
// bytes: every byte then moves once, and each LF is judged by the byte before it as
// it was read.
void CopyInsertingCrs(const char* pFrom, int64_t nLength, char* pTo, int64_t nCrs)
{
    int64_t nLeft = nLength;  // the bytes [0, nLeft) are not written yet
    while (nCrs > 0) {
        const auto* pLf = static_cast<const char*>(::memrchr(pFrom, '\n', static_cast<size_t>(nLeft)));
        const int64_t nLf = pLf - pFrom;
        // A byte before the CRs still to come lands nCrs places further on.
        std::memmove(pTo + nLf + 1 + nCrs, pLf + 1, static_cast<size_t>(nLeft - nLf - 1));
        const bool bBare = IsBareLineFeed(pFrom, pLf);
        pTo[nLf + nCrs] = '\n';
        if (bBare)
            pTo[nLf + --nCrs] = '\r';
        nLeft = nLf;
    }
    if (pTo != pFrom && nLeft > 0)
        std::memcpy(pTo, pFrom, static_cast<size_t>(nLeft));
}

// The line-end rule on the nLength bytes at the start of bytes, whose memory out then
// holds with a NUL after them. They are rewritten in place when the CRs fit in the
// memory, else into new memory.
EReadFileStatus ApplyLineEndRule(CFileBytes&& bytes, int64_t nLength, CEmlBuffer& out)
{
    const int64_t nCrs = CountCrsToInsert(bytes.Data.get(), bytes.Data.get() + nLength);
    const int64_t nNeeded = nLength + nCrs + 1;
    if (bytes.Capacity < nNeeded) {
        std::unique_ptr<char[]> pLarger = AllocateBuffer(nNeeded);
        if (!pLarger) {
            out.Data = std::move(bytes.Data);
            out.Capacity = bytes.Capacity;
            return EReadFileStatus::TooLarge;
        }
        CopyInsertingCrs(bytes.Data.get(), nLength, pLarger.get(), nCrs);
        bytes.Data = std::move(pLarger);
        bytes.Capacity = nNeeded;
    } else if (nCrs > 0) {
        CopyInsertingCrs(bytes.Data.get(), nLength, bytes.Data.get(), nCrs);
    }
    bytes.Data[nLength + nCrs] = '\0';
    out.Data = std::move(bytes.Data);
    out.Length = nLength + nCrs;
    out.Capacity = bytes.Capacity;
    return EReadFileStatus::Ok;
}

} // namespace

void ReleaseLargeEmlBuffer(CEmlBuffer& buffer, int64_t nKeptSize)
{
    if (buffer.Capacity > nKeptSize)
        buffer = CEmlBuffer();
}

EReadFileStatus MakeEmlBuffer(std::string_view bytes, CEmlBuffer& out)
{
    out = CEmlBuffer();
    const auto nLength = static_cast<int64_t>(bytes.size());
    CFileBytes copy{AllocateBuffer(nLength + 1), nLength, nLength + 1};
    if (!copy.Data)
        return EReadFileStatus::TooLarge;
    if (nLength > 0)
        std::memcpy(copy.Data.get(), bytes.data(), bytes.size());
    return ApplyLineEndRule(std::move(copy), nLength, out);
}

EReadFileStatus ReadEmlFile(const std::string& path, CEmlBuffer& out, std::string* pError, int64_t nMaxSize)
{
    // The file is read into out's memory when it fits.
    CFileBytes file{std::move(out.Data), 0, out.Capacity};
    out = CEmlBuffer();
    // Links are read through: the folder tree counts a link to a message as a message.
    int nErrno = 0;
    const EReadFileStatus eRead =
        ReadWholeFile(path, {.MaxSize = nMaxSize, .FollowLinks = true, .SpareBytes = 1}, file, &nErrno);
    if (eRead != EReadFileStatus::Ok) {
        out.Data = std::move(file.Data);
        out.Capacity = file.Capacity;
        return Fail(eRead, pError, eRead == EReadFileStatus::Unreadable && nErrno != 0 ? std::strerror(nErrno) : nullptr);
    }
    const int64_t nLength = file.Length;
    const EReadFileStatus status = ApplyLineEndRule(std::move(file), nLength, out);
    if (status != EReadFileStatus::Ok)
        return Fail(status, pError);
    return status;
}
