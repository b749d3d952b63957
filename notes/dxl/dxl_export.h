#pragma once
// The export of a whole database as DXL: one file per Notes folder with that folder's
// documents in order (a large folder in parts), one for the documents in no folder,
// and the index. The export reads one state of the database (a snapshot). Documents are
// read a few ahead on a thread of their own (CDxlReadAhead, within a fixed budget) and
// written one at a time, a large attachment in pieces, so memory does not grow with
// their number or size.

#include "mail/mail_read_options.h"
#include "notes/dxl/dxl_file_names.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CNotesStoreReader;

// A folder's documents go into parts of at most this many documents or, once a part
// has passed this many bytes, a new part begins: the importer reads a file through a
// stream whose position must stay small, and a failed part is quicker to run again.
inline constexpr int64_t kMaxDxlPartDocuments = 1000;
inline constexpr int64_t kMaxDxlPartBytes = 100 * 1024 * 1024;
// A file being written carries this suffix until it is complete and checked.
inline constexpr std::string_view kDxlPartialSuffix = ".partial";

struct CDxlExportReport {
    std::vector<CDxlIndexEntry> Files;   // in the order written, as the index lists them
    std::vector<std::string> Refused;    // one text per document left out, naming it
    int64_t DocumentsWritten = 0;
};

struct CDxlExportOptions {
    // Asked between documents; true ends the export (as a failure, the unfinished
    // file removed and no index written). Unset: never.
    std::function<bool()> IsStopRequested;
    int64_t MaxPartDocuments = kMaxDxlPartDocuments;
    int64_t MaxPartBytes = kMaxDxlPartBytes;
    // How stored HTML bytes that are not UTF-8 are read.
    CMailReadOptions Read;
    // Whether a written file, open as nFd at its start, is well-formed; called on a
    // second thread. Unset: IsWellFormedXmlStream.
    std::function<bool(int nFd)> IsWellFormed;
};

// Exports the open database into strOutDir, which must not exist yet or be an empty
// folder of the user's own that no one else may write to. The folder is opened once
// and every file is created inside it without following links, first under a name
// ending in kDxlPartialSuffix, then checked to be well-formed XML and renamed; the
// index is written last, so a folder with an index holds only finished files. A file
// is checked on a second thread while the next one is written (at most one waits);
// a file that fails its check is removed and named, and the export fails as it would
// had the check run at once: the file written meanwhile is removed too.
// Returns false, with the reason in *pstrError, when the database cannot be read, a
// file cannot be written or the export is stopped; the unfinished file is then
// removed and named in the reason. A document that cannot be written as valid DXL
// (or that runs out of memory) is left out, named in pReport->Refused, and the export
// goes on.
[[nodiscard]] bool ExportDxl(CNotesStoreReader& reader, const std::string& strOutDir, CDxlExportReport* pReport,
                             std::string* pstrError, const CDxlExportOptions& options = {});
