/*
 * Holds the shared helpers of the writer and conversion tests. CRecordingHost keeps every log
 * entry with its UTF-8 line and each running-flag call, and can end a run after a set number of
 * message entries. ReadDatabaseContent opens a database with CNotesStoreReader and runs its
 * integrity check. It then reads the title, the folder list, every document UNID and each folder's
 * documents into CDatabaseContent. FindItem, ItemText and DocumentLayout inspect one document that
 * was read back, and the remaining functions find fixture and output paths, measure mapped memory
 * and lower the address-space limit for one scope.
 */
#include "writer_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/utf_convert.h"

namespace fs = std::filesystem;

// Every call is recorded, even one that sets the value the flag already has, so
// m_vecRunningChanges is a history of calls rather than of transitions.
void CRecordingHost::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    m_vecRunningChanges.push_back(bRunning);
}

void CRecordingHost::AppendLogEntry(const CConversionLogEntry& entry)
{
    m_vecEntries.push_back(entry);
    // FormatLogLine yields UTF-16 text, which is converted here. m_vecLines and m_vecEntries
    // therefore stay index-aligned.
    m_vecLines.push_back(Utf16ToUtf8(FormatLogLine(entry)));
    // Only saved and not-saved message entries count, and the decrement runs only when both
    // earlier tests hold. With m_nStopAfterMessages = 2, the second message takes it to 0 and
    // clears m_bRunning. A third message takes it to -1, and from then on the first test skips the
    // countdown.
    if (m_nStopAfterMessages >= 0
        && (entry.Kind == EConversionLogKind::MessageSaved || entry.Kind == EConversionLogKind::MessageNotSaved)
        && --m_nStopAfterMessages == 0)
        m_bRunning = false;
}

::testing::AssertionResult ReadDatabaseContent(const std::string& strPath, CDatabaseContent& content,
                                               bool bWithContent)
{
    // Any data from an earlier call is dropped. After a failed read, content holds whatever was
    // read up to that point.
    content = {};
    CNotesStoreReader reader;
    if (reader.Open(strPath) != LNNOERROR)
        return ::testing::AssertionFailure() << "cannot open " << strPath << ": " << reader.GetLastErrorText();
    std::string strIntegrity;
    // CheckIntegrity fills strIntegrity, and that text is only shown when the check does not pass.
    if (reader.CheckIntegrity(&strIntegrity) != LNNOERROR)
        return ::testing::AssertionFailure() << "integrity_check: " << strIntegrity;
    std::vector<CStoredFolder> vecFolders;
    // The three reads share one message, and || skips the later reads once one returns an error.
    if (reader.GetTitle(&content.strTitle) != LNNOERROR || reader.ListFolders(&vecFolders) != LNNOERROR
        || reader.ListDocuments(&content.vecAllUnids) != LNNOERROR)
        return ::testing::AssertionFailure() << "cannot read " << strPath << ": " << reader.GetLastErrorText();
    for (const CStoredFolder& folder : vecFolders) {
        const std::string& strName = folder.Name.GetBytes();
        content.vecFolderNames.push_back(strName);
        std::vector<std::string> vecUnids;
        if (reader.ListFolderDocuments(strName, &vecUnids) != LNNOERROR)
            return ::testing::AssertionFailure() << "cannot list " << strName << ": " << reader.GetLastErrorText();
        // operator[] creates the entry even for a folder with no documents, so every listed folder
        // appears in mapFolders. Two folders with the same name would append to one vector.
        std::vector<CStoredDocument>& vecDocuments = content.mapFolders[strName];
        for (const std::string& strUnid : vecUnids) {
            // The slot is added before ReadDocument fills it, so on an error the partly filled
            // document stays in the vector.
            vecDocuments.emplace_back();
            if (reader.ReadDocument(strUnid, bWithContent, &vecDocuments.back()) != LNNOERROR)
                return ::testing::AssertionFailure() << "cannot read " << strUnid << ": " << reader.GetLastErrorText();
        }
    }
    return ::testing::AssertionSuccess();
}

const LNItem* FindItem(const CStoredDocument& document, const std::string& strName)
{
    // This is a linear scan in document.Items order with a byte-exact, case-sensitive name
    // comparison.
    for (const LNItem& item : document.Items) {
        if (item.GetName().GetBytes() == strName)
            return &item;
    }
    return nullptr;
}

std::string ItemText(const CStoredDocument& document, const std::string& strName)
{
    const LNItem* pItem = FindItem(document, strName);
    if (!pItem)
        return "<missing>";
    const LNText& text = pItem->GetText();
    // An item that exists but has no values gives an empty string, which tells it apart from
    // "<missing>".
    return text.GetCount() > 0 ? text[0].GetBytes() : std::string();
}

std::vector<std::string> DocumentLayout(const CStoredDocument& document)
{
    std::vector<std::pair<int64_t, std::string>> vecPlaced;
    for (const LNItem& item : document.Items)
        vecPlaced.emplace_back(item.GetPosition(), item.GetName().GetBytes());
    for (const LNAttachment& attachment : document.Attachments)
        vecPlaced.emplace_back(attachment.GetPosition(), "@" + attachment.GetAttachmentName().GetBytes());
    // The pairs sort by position and then by name. For example, Subject at 10, attachment a.txt at
    // 20 and Body at 30 give Subject, @a.txt, Body.
    std::sort(vecPlaced.begin(), vecPlaced.end());
    std::vector<std::string> vecLayout;
    for (auto& placed : vecPlaced)
        vecLayout.push_back(std::move(placed.second));
    return vecLayout;
}

std::string ConversionTreePath()
{
    return std::string(ORVANE_TEST_DATA_DIR) + "/tree-conversion";
}

void CopyFolderTree(const std::string& strSource, const std::string& strTarget)
{
    // Without an error_code argument, fs::copy throws std::filesystem::filesystem_error when it
    // cannot copy.
    fs::copy(strSource, strTarget, fs::copy_options::recursive);
}

std::string FindNewDatabase(const std::string& strDestination)
{
    std::string strFound;
    int nFound = 0;
    // Only the top level is scanned, and the directory must exist or the iterator throws. rfind
    // with position 0 tests just the name's prefix. Whether output.nsf exists inside the match is
    // not checked.
    for (const fs::directory_entry& entry : fs::directory_iterator(strDestination)) {
        if (entry.path().filename().string().rfind("EML2NSFConversion_", 0) == 0) {
            strFound = (entry.path() / "output.nsf").string();
            ++nFound;
        }
    }
    return nFound == 1 ? strFound : std::string();
}

int64_t GetMappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t nPages = 0;
    // The first field of statm is the total program size in pages. If it cannot be read, nPages
    // stays 0 and the result is 0.
    statm >> nPages;
    return nPages * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

CAddressSpaceLimit::CAddressSpaceLimit(int64_t nBytes)
{
    // If the current limits cannot be read, m_bSet stays false and the destructor leaves the
    // limits alone.
    if (getrlimit(RLIMIT_AS, &m_old) != 0)
        return;
    rlimit limit = m_old;
    // Only the soft limit changes, and the hard limit is kept from m_old. setrlimit refuses a soft
    // limit above the hard one, which leaves IsSet() false.
    limit.rlim_cur = static_cast<rlim_t>(nBytes);
    m_bSet = setrlimit(RLIMIT_AS, &limit) == 0;
}

CAddressSpaceLimit::~CAddressSpaceLimit()
{
    // The saved limits are restored only when this object changed them.
    if (m_bSet)
        (void)setrlimit(RLIMIT_AS, &m_old);
}
