/*
 * Turns a failed start of a run into the words of its message box. DescribeDatabaseFailure picks
 * the path: for an existing database it opens the file again in a session of its own and maps the
 * status through PlainOpenFailure; for a new one PlainCreateFailure checks the template and the
 * destination folder. When neither gives words, the store's reason is shown, under the heading for
 * a database not created or not opened.
 */
#include "database_failure_text.h"

#include "notes/lnapi/ln_database.h"
#include "notes/lnapi/ln_session.h"
#include "notes/target_database.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStrNotCreated = QStringLiteral("Database not created:\n");
const QString kStrNotOpened = QStringLiteral("Database not opened:\n");

}  // namespace

QString PlainOpenFailure(LNSTATUS nStatus)
{
    // Any status without a case here gives the empty text, which DescribeDatabaseFailure replaces
    // with the store's reason.
    switch (nStatus) {
    case LNERR_FILE_NOT_FOUND: return QStringLiteral("The file no longer exists.");
    case LNERR_IS_DIRECTORY:
    case LNERR_NOT_REGULAR_FILE: return QStringLiteral("The chosen path is not a file.");
    case LNERR_ACCESS_DENIED: return QStringLiteral("You are not allowed to read the file.");
    case LNERR_FILE_READ_FAILED: return QStringLiteral("The file could not be read.");
    case LNERR_NOT_SQLITE_FILE:
    case LNERR_FOREIGN_DATABASE: return QStringLiteral("The file is not a database made by this program.");
    case LNERR_NEWER_SCHEMA: return QStringLiteral("The database was made by a newer version of this program.");
    case LNERR_OLDER_SCHEMA:
        return QStringLiteral("The database was made by an earlier version of this program that this one cannot read.");
    case LNERR_DAMAGED_DATABASE: return QStringLiteral("The file is damaged or cut short (truncated).");
    case LNERR_READ_ONLY:
        return QStringLiteral("The file or its folder is read-only: the program cannot write into it.");
    case LNERR_DATABASE_BUSY: return QStringLiteral("Another program is using the database.");
    case LNERR_DATABASE_INCOMPLETE:
        return QStringLiteral("The database is incomplete: its file ending in \"-wal\" must stay beside it.");
    case LNERR_DISK_FULL: return QStringLiteral("The disk is full.");
    default: return {};
    }
}

QString PlainCreateFailure(const std::string& strDestination, const std::string& strTemplatePath)
{
    // One stat buffer serves both calls: the first only proves the template exists, the second
    // fills in the destination's mode for the folder test.
    struct stat info {};
    // The template is checked first, so a missing template is reported even when the destination
    // folder is also wrong.
    if (strTemplatePath.empty() || ::stat(strTemplatePath.c_str(), &info) != 0)
        return QStringLiteral("The program's template \"sample.nsf\" is missing: reinstall the program.");
    if (::stat(strDestination.c_str(), &info) != 0)
        return QStringLiteral("The destination folder does not exist.");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("The destination is not a folder.");
    // Writing a new file needs write permission on the folder and permission to search it, hence
    // both W_OK and X_OK.
    if (::access(strDestination.c_str(), W_OK | X_OK) != 0)
        return QStringLiteral("The destination folder is read-only: the program cannot write into it.");
    return {};
}

QString DescribeDatabaseFailure(bool bExisting, const std::string& strTarget,
                                const std::string& strStoreReason)
{
    QString strPlain;
    if (bExisting) {
        LNNotesSession session;
        (void)session.Initialize();
        LNDatabase database;
        std::string strIgnored;
        // Only the status is used; the open's own message goes to strIgnored.
        const LNSTATUS nStatus = OpenExistingDatabase(session, strTarget, database, strIgnored);
        // An open that now succeeds is closed at once and yields no plain words, so the store's
        // reason is shown.
        if (nStatus == LNNOERROR)
            (void)database.Close();
        else
            strPlain = PlainOpenFailure(nStatus);
        (void)session.Term();
    } else {
        strPlain = PlainCreateFailure(strTarget, GetTemplatePath());
    }
    // E.g. LNERR_DISK_FULL gives "The disk is full."; an unmapped status, or a destination that
    // passes every check, falls back to strStoreReason.
    if (strPlain.isEmpty())
        strPlain = QString::fromStdString(strStoreReason);
    return (bExisting ? kStrNotOpened : kStrNotCreated) + strPlain;
}
