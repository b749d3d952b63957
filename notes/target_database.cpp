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
#include "platform/utf_convert.h"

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

namespace {

// Waits of the store's busy timeout for one folder before its messages fail.
constexpr int kFolderBusyAttempts = 3;
// Case variants tried for one name before the database is taken as failing.
constexpr int kMaxCaseVariants = 10000;

// The folder of exactly the name strName, found or made; LNERR_FOLDER_EXISTS when a
// folder whose name differs only in case holds it.
LNSTATUS GetFolderOfExactName(LNDatabase& database, const LNString& strName, LNViewFolder& folder)
{
    LNSTATUS nStatus = database.GetViewFolder(strName, &folder);
    if (nStatus == LNERR_FOLDER_NOT_FOUND) {
        nStatus = database.CreateFolder(strName, &folder);
        // another run into this database made it since the lookup
        if (nStatus == LNERR_FOLDER_EXISTS)
            nStatus = database.GetViewFolder(strName, &folder);
        else
            return nStatus;
    }
    if (nStatus != LNNOERROR)
        return nStatus;
    if (folder.GetName() == strName)
        return LNNOERROR;
    folder = LNViewFolder();
    return LNERR_FOLDER_EXISTS;
}

// GetFolderForItem's walk over the case variants of the name, once.
LNSTATUS GetFolderOfOwnName(LNDatabase& database, const LNString& strName, LNViewFolder& folder,
                            std::u16string* pstrNameApart)
{
    for (int n = 1; n <= kMaxCaseVariants; ++n) {
        const LNString strCandidate(n == 1 ? strName.GetBytes() : strName.GetBytes() + " (" + std::to_string(n) + ")");
        const LNSTATUS nStatus = GetFolderOfExactName(database, strCandidate, folder);
        if (nStatus == LNERR_FOLDER_EXISTS)
            continue;
        if (nStatus == LNNOERROR && n > 1 && pstrNameApart)
            *pstrNameApart = Utf8ToUtf16(strCandidate.GetBytes());
        return nStatus;
    }
    return LNERR_INVALID_FOLDER_NAME;
}

} // namespace

LNSTATUS GetFolderForItem(LNDatabase& database, const std::u16string& strName, LNViewFolder& folder,
                          int& nFolderCounter, std::u16string* pstrNameApart)
{
    if (pstrNameApart)
        pstrNameApart->clear();
    // a failed lookup leaves its out object as it was: drop the previous item's folder
    // first, so that this item's messages can never land in it
    folder = LNViewFolder();
    LNString strNotesName;
    if (LNStringTranslate(strName, LNCHARSET_UNICODE, &strNotesName) == LNNOERROR) {
        LNSTATUS nStatus = LNERR_DATABASE_BUSY;
        for (int nAttempt = 0; nAttempt < kFolderBusyAttempts && nStatus == LNERR_DATABASE_BUSY; ++nAttempt)
            nStatus = GetFolderOfOwnName(database, strNotesName, folder, pstrNameApart);
        // only a name that cannot be a folder's falls back to another folder
        if (nStatus != LNERR_INVALID_FOLDER_NAME && nStatus != LNERR_VALUE_TOO_LARGE)
            return nStatus;
    }
    ++nFolderCounter;
    const LNString strFallback("Folder #" + std::to_string(nFolderCounter));
    // a second run into the same database finds the fallback folder of the first
    LNSTATUS nStatus = database.CreateFolder(strFallback, &folder);
    if (nStatus != LNNOERROR)
        nStatus = database.GetViewFolder(strFallback, &folder);
    return nStatus;
}
