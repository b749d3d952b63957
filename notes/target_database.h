#pragma once
// The target database of a conversion run: where it lives, opening or creating it, and
// the Notes folder of each converted source folder.

#include <ctime>
#include <string>
#include <string_view>

#include "mail/mail_read_options.h"
#include "notes/lnapi/ln_database.h"
#include "notes/lnapi/ln_session.h"
#include "notes/lnapi/ln_view_folder.h"

// The output settings of a run, chosen by the output options dialog or the command line.
// A run only reads them: what it made (the run folder of a new database) comes back in
// its result.
struct CConversionSettings {
    // New database: the destination folder, ending in "/", under which the run makes its
    // run folder. Existing database: the full path of the database file. Native bytes.
    std::string DestinationPath;
    bool UseExistingDatabase = false;  // true: write into DestinationPath; false: create a new database
    bool SaveAsHtml = false;           // true: HTML body; false: plain text body
    // true: a message whose digest is filed already in its Notes folder is logged as
    // already in the database and not written again
    bool SkipExisting = false;
    CMailReadOptions Read;  // how the messages' texts are read
};

// The title every new database gets. An existing database keeps its own.
inline constexpr const char* kNewDatabaseTitle = "MyDatabase";
inline constexpr const char* kRunFolderPrefix = "EML2NSFConversion_";
inline constexpr const char* kNewDatabaseFileName = "output.nsf";
inline constexpr const char* kTemplateFileName = "sample.nsf";

// Day, month, four-digit year, hour, minute and second of a local time, without leading
// zeros, joined by "-": "31-12-2016-23-5-9".
[[nodiscard]] std::string FormatRunFolderStamp(const std::tm& localTime);

// strDestination + "EML2NSFConversion_" + the stamp, ending in "/".
[[nodiscard]] std::string BuildRunFolderPath(std::string_view strDestination, const std::tm& localTime);

// Makes the run folder of a new database, itself: BuildRunFolderPath's name or, when
// anything already stands there (a folder someone else made, a file, a link, the folder
// of a run in the same second), the first free one of that name + "-2", "-3", ... It is
// made exclusively and owner-only (0700) until ReleaseRunFolder. strRunFolder receives
// its path, ending in "/". Fails, with the reason in strError, when no folder can be
// made there. strDestination ends in "/"; folders on the way to it may be links.
[[nodiscard]] bool MakeRunFolder(std::string_view strDestination, const std::tm& localTime,
                                 std::string& strRunFolder, std::string& strError);

// The run that made strRunFolder is over: the folder gets the mode a new folder gets
// (0777 less the umask).
void ReleaseRunFolder(const std::string& strRunFolder);

// "sample.nsf" in the folder of the running executable; empty when the executable's
// path cannot be found.
[[nodiscard]] std::string GetTemplatePath();

// Opens the existing database at strPath into database. Fails (non-zero status, reason
// in strError) when the file is missing, not a database of ours, damaged, or can only
// be read: a run could write nothing into it.
[[nodiscard]] LNSTATUS OpenExistingDatabase(LNNotesSession& session, const std::string& strPath,
                                            LNDatabase& database, std::string& strError);

// Creates strPath, exclusively, as a design copy of the template and opens it into
// database; the new database gets the title "MyDatabase". A file or symbolic link
// already at strPath makes it fail without touching it.
[[nodiscard]] LNSTATUS CreateNewDatabase(LNNotesSession& session, const std::string& strTemplatePath,
                                         const std::string& strPath, LNDatabase& database,
                                         std::string& strError);

// Makes a run folder under strDestination (MakeRunFolder) and the new database in it
// (CreateNewDatabase). A database that cannot be created leaves no run folder behind.
// strRunFolder receives the run folder's path (the name it would have had when none
// could be made).
[[nodiscard]] LNSTATUS CreateRunDatabase(LNNotesSession& session, const std::string& strTemplatePath,
                                         std::string_view strDestination, const std::tm& localTime,
                                         std::string& strRunFolder, LNDatabase& database,
                                         std::string& strError);

// Sets folder to the Notes folder of a source folder whose Notes name is strName, and
// returns LNNOERROR. Notes folder names ignore letter case, so names that differ from
// another only in case get one of their own: the first of strName, strName + " (2)",
// strName + " (3)"... that is either a folder of exactly that name (found, or made by
// another run at the same moment) or no folder at all (then made). The same names in the
// same order therefore find the same folders in every run into a database.
// *pstrNameApart (when given) receives the name used instead of strName for that
// reason, or is emptied.
// When the name cannot be made at all (not a valid folder name), the folder
// "Folder #" + (++nFolderCounter) is made (or found) instead. When the database fails
// (busy past its waits, full, gone), folder is left closed and that status returned:
// the item's messages must fail, never land in another folder. strName must not be
// empty.
[[nodiscard]] LNSTATUS GetFolderForItem(LNDatabase& database, const std::u16string& strName, LNViewFolder& folder,
                                        int& nFolderCounter, std::u16string* pstrNameApart = nullptr);
