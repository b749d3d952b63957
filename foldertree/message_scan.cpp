#include "foldertree/message_scan.h"

#include "foldertree/folder_listing.h"

#include <utility>

bool CMessageScan::List(const std::string& strFolder, int* pnError, EMessageFileRule rule)
{
    m_strFolder = strFolder;
    return ListMessageFiles(strFolder, rule, m_vecNames, pnError);
}

std::string CMessageScan::GetPath(std::size_t nIndex) const
{
    return JoinFolderPath(m_strFolder, m_vecNames[nIndex]);
}

CScannedMessage CMessageScan::ReadMessage(std::size_t nIndex, const CMessageScanOptions& options,
                                          CEmlBuffer& buffer) const
{
    CScannedMessage message;
    message.Index = nIndex;
    message.Status = ReadEmlFile(GetPath(nIndex), buffer, &message.Error, options.Read.MaxFileSize);
    if (message.Status != EReadFileStatus::Ok)
        return message;
    try {
        // the record owns what it keeps of the bytes, so the buffer serves the next file
        message.Record = BuildMailRecord(buffer.View(), options.Needs, options.Read);
    } catch (...) {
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
