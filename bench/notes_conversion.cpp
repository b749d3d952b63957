#include "notes_conversion.h"

// TO HOOK IN (the engineer of the conversion run): return a function that runs the
// product's conversion of job.strSourceDir into a new database in
// job.strDestinationDir, e.g.
//   fill the folder-tree model from strSourceDir (FillFolderTree), check every item,
//   open the target database as a new one in strDestinationDir, run
//   ConvertCheckedFolders with a CConversionHost that keeps the running flag, counts the
//   log entries into result (documents written, failures) and prints nothing,
// and link the Notes library to orvane-bench-notes in bench/CMakeLists.txt (the place
// is marked there). Everything else (timing, the SQLite floor, the ratio, peak memory)
// is done by notes_benchmark.cpp.
NotesConversionFunction GetNotesConversion()
{
    return {};
}
