#pragma once
// Why the Save command's target database could not be made or opened, in words a
// user can act on (a read-only folder, a file this program did not make, a file cut
// short). The store's own words, which name headers and ids, stay in the log.

#include "notes/lnapi/ln_status.h"

#include <QString>

#include <string>

// The plain reason for a status of opening an existing database; a status without
// plain words gives the empty text.
[[nodiscard]] QString PlainOpenFailure(LNSTATUS nStatus);

// The plain reason a new database could not be made under strDestination (native
// bytes): the template beside the program (strTemplatePath, empty when unknown) is
// missing, or the folder is missing, no folder or read-only. Empty when none of
// these holds.
[[nodiscard]] QString PlainCreateFailure(const std::string& strDestination, const std::string& strTemplatePath);

// The box's text after a failed start of a run: "Database not created:" for a new
// database, "Database not opened:" for an existing one, then the plain reason, or
// strStoreReason when there are no plain words for it. The existing file is opened
// once more, in a session of its own, to learn why; it is only read.
[[nodiscard]] QString DescribeDatabaseFailure(bool bExisting, const std::string& strTarget,
                                              const std::string& strStoreReason);
