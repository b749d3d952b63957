#pragma once
// The export of a whole database as DXL: one file per Notes folder with that folder's
// documents in order, one for the documents in no folder, and the index. Documents are
// read and written one at a time, so memory does not grow with their number.

#include "notes/dxl/dxl_file_names.h"

#include <string>
#include <vector>

class CNotesStoreReader;

struct CDxlExportReport {
    std::vector<CDxlIndexEntry> Files;   // in the order written, as the index lists them
    std::vector<std::string> Refused;    // one text per document left out, naming it
    int64_t DocumentsWritten = 0;
};

// Exports the open database into strOutDir, which must not exist yet or be an empty
// folder (the export never overwrites a file). Returns false, with the reason in
// *pstrError, when the database cannot be read or a file cannot be written; a document
// that cannot be written as valid DXL is left out, named in pReport->Refused, and the
// export goes on.
[[nodiscard]] bool ExportDxl(CNotesStoreReader& reader, const std::string& strOutDir, CDxlExportReport* pReport,
                             std::string* pstrError);
