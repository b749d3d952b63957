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

EEmlReadStatus Fail(EEmlReadStatus status, std::string* pError, const char* pReason = nullptr)
{
    if (pError)
        *pError = pReason ? pReason : DescribeEmlReadStatus(status);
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

// The line-end rule on the first nLength bytes of pBytes; out takes pOwned when the
// bytes stay as they are.
EEmlReadStatus ApplyLineEndRule(std::unique_ptr<char[]> pOwned, const char* pBytes, int64_t nLength,
                                CEmlBuffer& out)
{
    const char* pEnd = pBytes + nLength;
    // The text counts as having CR LF when one comes before its first NUL byte, as a
    // search of the text as a C string finds it. Only the bytes before the first CR LF
    // need checking for a NUL: a file is not scanned twice to learn it has none.
    const char* pFirstCrLf = FindMimeCrLf(pBytes, pEnd);
    const bool bHasCrLf =
        pFirstCrLf != nullptr && std::memchr(pBytes, '\0', static_cast<size_t>(pFirstCrLf - pBytes)) == nullptr;

    const int64_t nBareLf = bHasCrLf ? 0 : CountBareLineFeeds(pBytes, pEnd);

    if (nBareLf == 0) {
        if (!pOwned) {
            pOwned = AllocateBuffer(nLength + 1);
            if (!pOwned)
                return EEmlReadStatus::TooLarge;
            std::memcpy(pOwned.get(), pBytes, static_cast<size_t>(nLength));
        }
        pOwned[nLength] = '\0';
        out.Data = std::move(pOwned);
        out.Length = nLength;
        return EEmlReadStatus::Ok;
    }

    const int64_t nNewLength = nLength + nBareLf;
    std::unique_ptr<char[]> pNew = AllocateBuffer(nNewLength + 1);
    if (!pNew)
        return EEmlReadStatus::TooLarge;
    char* pOut = pNew.get();
    const char* pFrom = pBytes;
    for (const char* pLf; (pLf = FindLineFeed(pFrom, pEnd)) != nullptr; pFrom = pLf + 1) {
        std::memcpy(pOut, pFrom, static_cast<size_t>(pLf - pFrom));
        pOut += pLf - pFrom;
        if (IsBareLineFeed(pBytes, pLf))
            *pOut++ = '\r';
        *pOut++ = '\n';
    }
    std::memcpy(pOut, pFrom, static_cast<size_t>(pEnd - pFrom));
    pOut[pEnd - pFrom] = '\0';
    out.Data = std::move(pNew);
    out.Length = nNewLength;
    return EEmlReadStatus::Ok;
}

EEmlReadStatus ToEmlReadStatus(EReadFileStatus eStatus)
{
    switch (eStatus) {
    case EReadFileStatus::Ok:
        return EEmlReadStatus::Ok;
    case EReadFileStatus::NotFound:
        return EEmlReadStatus::NotFound;
    case EReadFileStatus::IsDirectory:
        return EEmlReadStatus::IsDirectory;
    case EReadFileStatus::IsLink:
    case EReadFileStatus::NotRegularFile:
        return EEmlReadStatus::NotRegularFile;
    case EReadFileStatus::Unreadable:
        return EEmlReadStatus::Unreadable;
    case EReadFileStatus::TooLarge:
        return EEmlReadStatus::TooLarge;
    }
    return EEmlReadStatus::Unreadable;
}

} // namespace

const char* DescribeEmlReadStatus(EEmlReadStatus status)
{
    switch (status) {
    case EEmlReadStatus::Ok:
        return "read";
    case EEmlReadStatus::NotFound:
        return "no such file";
    case EEmlReadStatus::IsDirectory:
        return "is a directory";
    case EEmlReadStatus::NotRegularFile:
        return "not a regular file";
    case EEmlReadStatus::Unreadable:
        return "cannot be read";
    case EEmlReadStatus::TooLarge:
        return "too large to read";
    }
    return "cannot be read";
}

EEmlReadStatus MakeEmlBuffer(std::string_view bytes, CEmlBuffer& out)
{
    out = CEmlBuffer();
    return ApplyLineEndRule(nullptr, bytes.data(), static_cast<int64_t>(bytes.size()), out);
}

EEmlReadStatus ReadEmlFile(const std::string& path, CEmlBuffer& out, std::string* pError)
{
    out = CEmlBuffer();
    // Links are read through: the folder tree counts a link to a message as a message.
    CFileBytes file;
    int nErrno = 0;
    const EReadFileStatus eRead =
        ReadWholeFile(path, {.MaxSize = kMaxEmlFileSize, .FollowLinks = true, .SpareBytes = 1}, file, &nErrno);
    if (eRead != EReadFileStatus::Ok) {
        const EEmlReadStatus status = ToEmlReadStatus(eRead);
        return Fail(status, pError, status == EEmlReadStatus::Unreadable && nErrno != 0 ? std::strerror(nErrno) : nullptr);
    }
    const char* pBytes = file.Data.get();
    const EEmlReadStatus status = ApplyLineEndRule(std::move(file.Data), pBytes, file.Length, out);
    if (status != EEmlReadStatus::Ok)
        return Fail(status, pError);
    return status;
}
