#include "target_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

namespace {

constexpr int kMaxRunFolderSuffix = 1000;

// The process's umask, read without changing it (umask(2) can only set it, and setting
// it even for a moment would change the files other threads create meanwhile).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine)) {
        if (strLine.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(strLine.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

std::string WithoutClosingSlash(std::string strPath)
{
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

} // namespace

bool MakeRunFolder(std::string_view strDestination, const std::tm& localTime, std::string& strRunFolder,
                   std::string& strError)
{
    const std::string strBase = WithoutClosingSlash(BuildRunFolderPath(strDestination, localTime));
    strRunFolder = strBase + '/';
    for (int nSuffix = 1; nSuffix <= kMaxRunFolderSuffix; ++nSuffix) {
        const std::string strPath = nSuffix == 1 ? strBase : strBase + '-' + std::to_string(nSuffix);
        // mkdir never follows a link nor takes what stands there: what it makes is ours
        if (::mkdir(strPath.c_str(), 0700) == 0) {
            strRunFolder = strPath + '/';
            return true;
        }
        if (errno != EEXIST) {
            strError = "Cannot create the folder " + strPath + ": " + std::strerror(errno);
            return false;
        }
    }
    strError = "Cannot create the folder " + strBase + ": that name and its " +
               std::to_string(kMaxRunFolderSuffix - 1) + " numbered variants are taken";
    return false;
}

void ReleaseRunFolder(const std::string& strRunFolder)
{
    (void)::chmod(WithoutClosingSlash(strRunFolder).c_str(), 0777 & ~CurrentUmask());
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

LNSTATUS CreateRunDatabase(LNNotesSession& session, const std::string& strTemplatePath,
                           std::string_view strDestination, const std::tm& localTime, std::string& strRunFolder,
                           LNDatabase& database, std::string& strError)
{
    if (!MakeRunFolder(strDestination, localTime, strRunFolder, strError))
        return LNERR_WRITE_FAILED;
    const LNSTATUS nStatus =
        CreateNewDatabase(session, strTemplatePath, strRunFolder + kNewDatabaseFileName, database, strError);
    // the failed creation removed what it made; the folder is empty and goes too
    if (nStatus != LNNOERROR)
        (void)::rmdir(WithoutClosingSlash(strRunFolder).c_str());
    return nStatus;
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
        const LNSTATUS nCreated = database.CreateFolder(strNotesName, &folder);
        if (nCreated == LNNOERROR)
            return;
        // another run into this database made it since the lookup: the name is unique in
        // the database, so that folder is this item's folder too
        if (nCreated == LNERR_FOLDER_EXISTS && database.GetViewFolder(strNotesName, &folder) == LNNOERROR)
            return;
    }
    ++nFolderCounter;
    const LNString strFallback("Folder #" + std::to_string(nFolderCounter));
    // a second run into the same database finds the fallback folder of the first
    if (database.CreateFolder(strFallback, &folder) != LNNOERROR)
        (void)database.GetViewFolder(strFallback, &folder);
}
