/*
 * Counts, per digest, the documents a folder of the Notes store holds, and hands them out one by
 * one: Load fills m_mapUnmatched from every document of the folder and each later Take uses up one
 * count, so Load runs first.
 */
#include "filed_messages.h"

#include <vector>

#include "notes/lnapi/notes_store_reader.h"
#include "notes/mail_converter.h"

bool CFiledMessages::Load(const LNDatabase& database, const std::string& strFolderName, std::string& strError)
{
    m_mapUnmatched.clear();
    CNotesStoreReader reader;
    std::vector<std::string> vecUnids;
    LNSTATUS nStatus = reader.Attach(database);
    if (nStatus == LNNOERROR)
        nStatus = reader.ListFolderDocuments(strFolderName, &vecUnids);
    // A missing folder is not a failure: the map stays empty and Load returns true.
    if (nStatus == LNERR_FOLDER_NOT_FOUND)
        return true;
    for (size_t i = 0; nStatus == LNNOERROR && i < vecUnids.size(); ++i) {
        CStoredDocument document;
        nStatus = reader.ReadDocument(vecUnids[i], false, &document);
        if (nStatus != LNNOERROR)
            break;
        for (const LNItem& item : document.Items) {
            if (item.GetName().GetBytes() == kMessageDigestItem && item.GetText().GetCount() > 0) {
                // Only the first value of the first digest item counts; two documents of one
                // digest make the count 2.
                ++m_mapUnmatched[item.GetText()[0].GetBytes()];
                break;
            }
        }
    }
    if (nStatus != LNNOERROR) {
        strError = reader.GetLastErrorText();
        m_mapUnmatched.clear();
        return false;
    }
    return true;
}

bool CFiledMessages::Take(const std::string& strDigest)
{
    const auto found = m_mapUnmatched.find(strDigest);
    // An empty digest never matches, even one a document stored.
    if (strDigest.empty() || found == m_mapUnmatched.end())
        return false;
    if (--found->second == 0)
        m_mapUnmatched.erase(found);
    return true;
}
