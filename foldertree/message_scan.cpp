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

namespace {

CScannedMessage ReadScannedMessage(const std::string& strPath, std::size_t nIndex, const CMailRecordNeeds& needs,
                                   CEmlBuffer& buffer)
{
    CScannedMessage message;
    message.Index = nIndex;
    message.Status = ReadEmlFile(strPath, buffer, &message.Error);
    if (message.Status != EReadFileStatus::Ok)
        return message;
    try {
        // the record owns what it keeps of the bytes, so the buffer serves the next file
        message.Record = BuildMailRecord(buffer.View(), needs);
    } catch (...) {
        message.Failure = std::current_exception();
    }
    ReleaseLargeEmlBuffer(buffer);
    return message;
}

}  // namespace

bool CMessageScan::Run(const CMessageScanOptions& options, std::stop_token stop, const TakeFunction& fnTake) const
{
    return ProduceInOrder<CEmlBuffer>(
        m_vecNames.size(), options.Work,
        [&](std::size_t nIndex, CEmlBuffer& buffer) {
            return ReadScannedMessage(GetPath(nIndex), nIndex, options.Needs, buffer);
        },
        [&](std::size_t, CScannedMessage&& message, bool bNextReady) {
            if (stop.stop_requested())
                return false;
            return fnTake(std::move(message), bNextReady);
        });
}
