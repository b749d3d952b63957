// Arbitrary bytes as a message, converted into a document of a real database and read
// back through the read interface: the document must be there, readable, and hold
// every attachment part's bytes exactly, in part order. The database lives in a private
// folder for the life of the process and starts afresh now and then, so it stays small.
#include "mail/mail_parts.h"
#include "mime/mime_body.h"
#include "mime/mime_message.h"
#include "notes/lnapi/lnapi.h"
#include "notes/lnapi/notes_store_reader.h"
#include "notes/mail_converter.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDocumentsPerDatabase = 500;

class CFuzzDatabase {
public:
    CFuzzDatabase()
    {
        char szFolder[] = "/tmp/orvane-fuzz-convert-XXXXXX";
        if (!::mkdtemp(szFolder)) std::abort();
        m_strFolder = szFolder;
        if (m_session.Initialize() != LNNOERROR) std::abort();
    }
    ~CFuzzDatabase()
    {
        Close();
        ::rmdir(m_strFolder.c_str());
    }

    CMailConverter& Converter() { return m_converter; }
    LNViewFolder& Folder() { return m_folder; }

    // A fresh database once the last one holds enough documents.
    void Renew()
    {
        if (m_converter.TargetDatabase.IsOpen() && m_nDocuments < kDocumentsPerDatabase) return;
        Close();
        m_strPath = m_strFolder + "/fuzz.nsf";
        if (m_session.CreateDatabase(m_strPath, &m_converter.TargetDatabase) != LNNOERROR) std::abort();
        if (m_converter.TargetDatabase.CreateFolder("Inbox", &m_folder) != LNNOERROR) std::abort();
        m_nDocuments = 0;
    }
    void Counted() { ++m_nDocuments; }

private:
    void Close()
    {
        if (!m_converter.TargetDatabase.IsOpen()) return;
        (void)m_converter.TargetDatabase.Close();
        for (const char* pszEnd : {"", "-wal", "-shm", "-journal"}) ::unlink((m_strPath + pszEnd).c_str());
    }

    std::string m_strFolder;
    std::string m_strPath;
    LNNotesSession m_session;
    CMailConverter m_converter;
    LNViewFolder m_folder;
    int m_nDocuments = 0;
};

CFuzzDatabase& Database()
{
    static CFuzzDatabase database;
    return database;
}

void CheckStoredDocument(CNotesStoreReader& reader, const std::string& strUnid,
                         const std::vector<const CMimeBody*>& vParts)
{
    CStoredDocument document;
    if (reader.ReadDocument(strUnid, true, &document) != LNNOERROR) std::abort();
    if (document.Attachments.size() != vParts.size()) std::abort();
    for (size_t i = 0; i < vParts.size(); ++i) {
        if (document.Attachments[i].GetContent() != vParts[i]->GetContentView()) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzDatabase& database = Database();
    database.Renew();

    CMimeMessage message;
    (void)message.Load(reinterpret_cast<const char*>(pData), static_cast<int64_t>(nSize));
    const std::vector<const CMimeBody*> vParts = CollectAttachmentParts(message, CMailReadOptions());

    CNotesStoreReader reader;
    if (reader.Attach(database.Converter().TargetDatabase) != LNNOERROR) std::abort();
    std::vector<std::string> vBefore;
    if (reader.ListFolderDocuments("Inbox", &vBefore) != LNNOERROR) std::abort();

    std::u16string strError;
    const int nSaved = database.Converter().ConvertMessage(reinterpret_cast<const char*>(pData), static_cast<int64_t>(nSize),
                                                        CMailReadOptions(), database.Folder(), &strError);

    std::vector<std::string> vAfter;
    if (reader.ListFolderDocuments("Inbox", &vAfter) != LNNOERROR) std::abort();
    if (nSaved != 1) {
        // a failed document leaves the folder as it was
        if (vAfter != vBefore) std::abort();
        return 0;
    }
    database.Counted();
    if (vAfter.size() != vBefore.size() + 1) std::abort();
    CheckStoredDocument(reader, vAfter.back(), vParts);
    return 0;
}
