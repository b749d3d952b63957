// Driver of the kill test: saves documents into a database in a loop and prints each
// document's universal ID on its own line once Save and FolderAddDocument have returned.
//   lnapi_save_loop DATABASE SCRATCH_DIR
// Creates DATABASE (exclusively) when it does not exist, else opens it. Each document
// holds text items, a PostedDate, raw Body pieces and an attachment written to
// SCRATCH_DIR first, so that a save spans many pages of the log. Stops after
// kMaxDocuments (the test kills it long before).

#include "notes/lnapi/lnapi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kMaxDocuments = 100000;
constexpr char kFolderName[] = "Loop\\Saved";

int Fail(const char* pszWhat, LNSTATUS nStatus, const LNDatabase& database)
{
    std::fprintf(stderr, "lnapi_save_loop: %s: %s: %s\n", pszWhat,
                 LNGetErrorMessageText(nStatus).c_str(), database.GetLastErrorText().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lnapi_save_loop DATABASE SCRATCH_DIR\n");
        return 2;
    }
    const std::string strPath = argv[1];
    const std::string strScratch = argv[2];
    LNNotesSession session;
    LNDatabase database;
    (void)session.Initialize();
    struct stat info {};
    LNSTATUS nStatus = ::stat(strPath.c_str(), &info) == 0
        ? session.GetDatabase(strPath, &database)
        : session.CreateDatabase(strPath, &database);
    if (nStatus == LNNOERROR && !database.IsOpen()) nStatus = database.Open();
    if (nStatus != LNNOERROR) return Fail("open", nStatus, database);

    LNViewFolder folder;
    if (database.GetViewFolder(kFolderName, &folder) != LNNOERROR) {
        nStatus = database.CreateFolder(kFolderName, &folder);
        if (nStatus != LNNOERROR) return Fail("folder", nStatus, database);
    }

    std::string body(70000, 'b');
    const std::string strAttachmentPath = strScratch + "/attachment-" + std::to_string(::getpid()) + ".bin";
    try {
        for (int i = 0; i < kMaxDocuments; ++i) {
            LNDocument document;
            (void)database.CreateDocument(&document);
            LNText text;
            text << "Memo";
            document.CreateItem("Form", text, LNITEMFLAGS_SUMMARY, LNITEMOPTION_REPLACE);
            (void)text.SetValue(LNString("Document " + std::to_string(i)), 1);
            document.CreateItem("Subject", text, LNITEMFLAGS_SUMMARY, LNITEMOPTION_REPLACE);
            LNDatetime posted;
            (void)posted.SetDate(1, 12, 2015);
            (void)posted.SetTime(11, 20, i % 60, 0);
            (void)posted.SetUtcOffset(7200);
            LNDatetimes dates;
            (void)dates.SetValue(posted);
            document.CreateItem("PostedDate", dates, LNITEMFLAGS_SUMMARY, LNITEMOPTION_REPLACE);

            std::string attachment(5000 + (i % 7) * 3000, static_cast<char>('a' + i % 26));
            FILE* pFile = std::fopen(strAttachmentPath.c_str(), "wb");
            if (pFile == nullptr) return 1;
            std::fwrite(attachment.data(), 1, attachment.size(), pFile);
            std::fclose(pFile);
            document.CreateAttachment(strAttachmentPath, "", 1);
            ::unlink(strAttachmentPath.c_str());

            body[static_cast<size_t>(i) % body.size()] = 'c';
            for (size_t nOffset = 0; nOffset < body.size(); nOffset += 32768) {
                const size_t nPiece = std::min<size_t>(32768, body.size() - nOffset);
                document.CreateItem("Body", 21, body.data() + nOffset, static_cast<int64_t>(nPiece), 8,
                                    LNITEMOPTION_APPEND);
            }
            document.Save(0);
            folder.FolderAddDocument(document);
            std::printf("%s\n", document.GetUniversalID().c_str());
            std::fflush(stdout);
        }
    } catch (unsigned long nThrown) {
        return Fail("save", nThrown, database);
    }
    (void)database.Close();
    return 0;
}
