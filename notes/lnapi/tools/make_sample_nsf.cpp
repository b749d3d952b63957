// Makes the template "sample.nsf" through the Notes store layer: a database with the
// design of a mail database (the form "Memo" and a folder design) and no documents.
//   orvane_make_sample_nsf OUTPUT_PATH
// OUTPUT_PATH must not exist yet. Exit status 0 on success, 1 on failure (nothing is
// left at OUTPUT_PATH then).

#include "notes/lnapi/lnapi.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

LNText TextOf(std::initializer_list<const char*> values)
{
    LNText text;
    for (const char* pszValue : values) text << LNString(pszValue);
    return text;
}

int Fail(const LNDatabase& database, const std::string& strPath, LNSTATUS nStatus)
{
    std::fprintf(stderr, "orvane_make_sample_nsf: %s: %s\n", LNGetErrorMessageText(nStatus).c_str(),
                 database.GetLastErrorText().c_str());
    ::unlink(strPath.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_make_sample_nsf OUTPUT_PATH\n");
        return 1;
    }
    const std::string strPath = argv[1];
    LNNotesSession session;
    LNDatabase database;
    LNSTATUS nStatus = session.Initialize();
    if (nStatus == LNNOERROR) nStatus = session.CreateDatabase(strPath, &database);
    if (nStatus != LNNOERROR) {
        std::fprintf(stderr, "orvane_make_sample_nsf: %s\n", database.GetLastErrorText().c_str());
        return 1;
    }
    nStatus = database.SetTitle("Mail (Orvane template)");
    if (nStatus == LNNOERROR) {
        nStatus = database.CreateFormDesign(
            "Memo", TextOf({"Form", "From", "CopyTo", "BlindCopyTo", "Subject", "SendTo",
                            "PostedDate", "Type", "Body"}));
    }
    if (nStatus == LNNOERROR) {
        nStatus = database.CreateFolderDesign("Folder", TextOf({"PostedDate", "From", "Subject"}));
    }
    if (nStatus == LNNOERROR) nStatus = database.Close();
    if (nStatus != LNNOERROR) {
        (void)database.Close();
        return Fail(database, strPath, nStatus);
    }
    return 0;
}
