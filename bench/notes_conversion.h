// The conversion side of the Notes benchmark: where the product's conversion of a folder
// tree into a new database is called from orvane-bench-notes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct CNotesConversionJob {
    std::string strSourceDir;       // the corpus root: a folder tree of .eml files
    std::string strDestinationDir;  // an existing, empty, private folder for the new database
};

struct CNotesConversionResult {
    int64_t nDocuments = 0;  // documents written (one per converted message)
    int64_t nFailed = 0;     // messages that failed or could not be read
    std::string strError;    // why the run as a whole failed; empty on success
};

// Converts every .eml file below job.strSourceDir into a NEW database created in
// job.strDestinationDir, as `orvane-eml2nsf-cli convert SOURCE_DIR --new DEST_DIR` does,
// with every folder checked, in text mode, printing nothing. Returns false when the run
// failed as a whole (result.strError says why). The database is closed on return.
using NotesConversionFunction = std::function<bool(const CNotesConversionJob& job, CNotesConversionResult& result)>;

// The product's conversion, or an empty function while it is not hooked in; the
// benchmark then measures the SQLite floor alone and says so.
[[nodiscard]] NotesConversionFunction GetNotesConversion();
