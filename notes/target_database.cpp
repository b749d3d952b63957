#include "target_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "notes/lnapi/ln_string.h"

std::string FormatRunFolderStamp(const std::tm& localTime)
{
    std::array<char, 96> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%d-%d-%d-%d-%d-%d", localTime.tm_mday,
                  localTime.tm_mon + 1, localTime.tm_year + 1900, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return buffer.data();
}

std::string BuildRunFolderPath(std::string_view strDestination, const std::tm& localTime)
{
    std::string strRunFolder(strDestination);
    strRunFolder += kRunFolderPrefix;
    strRunFolder += FormatRunFolderStamp(localTime);
    strRunFolder += '/';
    return strRunFolder;
}

bool MakeRunFolder(const std::string& strRunFolder, std::string& strError)
{
    if (::mkdir(strRunFolder.c_str(), 0777) == 0)
        return true;
    const int nError = errno;
    struct stat info {};
    // lstat on the path without its closing "/": with it, a symlink would be followed
    std::string strPath = strRunFolder;
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    if (nError == EEXIST && ::lstat(strPath.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        strError = "Cannot use the folder " + strPath + ": something other than a folder stands there";
        return false;
    }
    strError = "Cannot create the folder " + strPath + ": " + std::strerror(nError);
    return false;
}

std::string GetTemplatePath()
{
    std::string strExe(4096, '\0');
    const ssize_t nLength = ::readlink("/proc/self/exe", strExe.data(), strExe.size());
    if (nLength <= 0 || static_cast<size_t>(nLength) >= strExe.size())
        return {};
    strExe.resize(static_cast<size_t>(nLength));
    const size_t nSlash = strExe.rfind('/');
    if (nSlash == std::string::npos)
        return {};
    return strExe.substr(0, nSlash + 1) + kTemplateFileName;
}

namespace {

std::string DescribeFailure(LNSTATUS nStatus, const LNDatabase& database)
{
    std::string strText = database.GetLastErrorText();
    return strText.empty() ? LNGetErrorMessageText(nStatus) : strText;
}

} // namespace

LNSTATUS OpenExistingDatabase(LNNotesSession& session, const std::string& strPath, LNDatabase& database,
                              std::string& strError)
{
    LNSTATUS nStatus = session.GetDatabase(LNString(strPath), &database, "");
    if (nStatus == LNNOERROR)
        nStatus = database.Open();
    if (nStatus != LNNOERROR) {
        strError = DescribeFailure(nStatus, database);
        return nStatus;
    }
    if (database.IsReadOnly()) {
        (void)database.Close();
        strError = LNGetErrorMessageText(LNERR_READ_ONLY) + " (" + strPath + ")";
        return LNERR_READ_ONLY;
    }
    return LNNOERROR;
}

LNSTATUS CreateNewDatabase(LNNotesSession& session, const std::string& strTemplatePath,
                           const std::string& strPath, LNDatabase& database, std::string& strError)
{
    LNCreateDatabaseOptions options;
    options.SetCopyDesignOnly(1);
    const LNSTATUS nStatus = session.CreateDatabaseCopyOrReplica(LNString(strTemplatePath), "", LNString(strPath),
                                                                 "", options, &database, 0);
    if (nStatus != LNNOERROR) {
        strError = DescribeFailure(nStatus, database);
        return nStatus;
    }
    // the title is a nicety: a database whose title could not be set is still usable
    (void)database.SetTitle(kNewDatabaseTitle);
    return LNNOERROR;
}

void GetFolderForItem(LNDatabase& database, const std::u16string& strName, LNViewFolder& folder,
                      int& nFolderCounter)
{
    // a failed lookup leaves its out object as it was: drop the previous item's folder
    // first, so that this item's messages can never land in it
    folder = LNViewFolder();
    LNString strNotesName;
    if (LNStringTranslate(strName, LNCHARSET_UNICODE, &strNotesName) == LNNOERROR) {
        if (database.GetViewFolder(strNotesName, &folder) == LNNOERROR)
            return;
        if (database.CreateFolder(strNotesName, &folder) == LNNOERROR)
            return;
    }
    ++nFolderCounter;
    const LNString strFallback("Folder #" + std::to_string(nFolderCounter));
    // a second run into the same database finds the fallback folder of the first
    if (database.CreateFolder(strFallback, &folder) != LNNOERROR)
        (void)database.GetViewFolder(strFallback, &folder);
}
