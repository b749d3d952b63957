/*
 * Lists one folder's messages and reads each into a record. List tries the folder as a directory
 * first and, only when that fails with ENOTDIR, as a mailbox file whose spans stand for its
 * messages. IsMailbox then routes ReadMessage to ReadMailboxEntry instead of ReadEmlFile. Run is
 * RunMaking with a make step that passes each message through unchanged.
 */
#include "foldertree/message_scan.h"

#include "foldertree/folder_listing.h"

#include <cerrno>
#include <cstring>
#include <utility>

bool CMessageScan::List(const std::string& strFolder, int* pnError, EMessageFileRule rule)
{
    m_strFolder = strFolder;
    m_vecSpans.clear();
    int nError = 0;
    if (ListMessageFiles(strFolder, rule, m_vecNames, &nError)) {
        if (pnError)
            *pnError = 0;
        return true;
    }
    // a mailbox file stands for a folder of its messages
    if (nError == ENOTDIR && IsMailboxFile(strFolder) && IndexMailboxFile(strFolder, m_vecSpans, &nError)) {
        m_vecNames.reserve(m_vecSpans.size());
        // Names "#1", "#2"... number the spans in file order; for a mailbox, ReadMessage reads by
        // span, not by GetPath.
        for (std::size_t i = 1; i <= m_vecSpans.size(); ++i)
            m_vecNames.push_back("#" + std::to_string(i));
        if (pnError)
            *pnError = 0;
        return true;
    }
    if (pnError)
        *pnError = nError;
    return false;
}

std::string CMessageScan::GetPath(std::size_t nIndex) const
{
    return JoinFolderPath(m_strFolder, m_vecNames[nIndex]);
}

EReadFileStatus ReadMailboxEntry(const std::string& strMailboxPath, const CMailboxSpan& span, int64_t nMaxSize,
                                 CEmlBuffer& buffer, std::string& strError)
{
    // The limit is checked against the raw span before anything is read; unquoting only shortens
    // the bytes, so it cannot push a message over the limit.
    if (static_cast<int64_t>(span.Length) > nMaxSize) {
        strError = DescribeReadFileStatus(EReadFileStatus::TooLarge);
        return EReadFileStatus::TooLarge;
    }
    std::string strBytes;
    int nError = 0;
    if (!ReadMailboxMessage(strMailboxPath, span, strBytes, &nError)) {
        strError = std::strerror(nError);
        return EReadFileStatus::Unreadable;
    }
    const EReadFileStatus status = MakeEmlBuffer(strBytes, buffer);
    if (status != EReadFileStatus::Ok)
        strError = DescribeReadFileStatus(status);
    return status;
}

CScannedMessage CMessageScan::ReadMessage(std::size_t nIndex, const CMessageScanOptions& options,
                                          CEmlBuffer& buffer) const
{
    CScannedMessage message;
    message.Index = nIndex;
    message.Status = IsMailbox() ? ReadMailboxEntry(m_strFolder, m_vecSpans[nIndex], options.Read.MaxFileSize,
                                                    buffer, message.Error)
                                 : ReadEmlFile(GetPath(nIndex), buffer, &message.Error, options.Read.MaxFileSize);
    // A message that could not be read is handed over with its status and Error, without a record.
    if (message.Status != EReadFileStatus::Ok)
        return message;
    try {
        // the record owns what it keeps of the bytes, so the buffer serves the next file
        message.Record = BuildMailRecord(buffer.View(), options.Needs, options.Read);
    } catch (...) {
        // Keeping the exception in Failure lets one message that fails to build leave the scan
        // going; IsRead is then false.
        message.Failure = std::current_exception();
    }
    ReleaseLargeEmlBuffer(buffer);
    return message;
}

bool CMessageScan::Run(const CMessageScanOptions& options, std::stop_token stop, const TakeFunction& fnTake) const
{
    return RunMaking(
        options, std::move(stop), [](CScannedMessage&& message) { return std::move(message); }, fnTake);
}
