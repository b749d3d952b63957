// The floor of the Notes benchmark: the least any SQLite-based store must do to keep the
// messages durably, one message at a time. One row per message holding its bytes, one
// transaction per message, write-ahead log, synchronous=NORMAL (the durability our
// Notes store promises: every committed message survives a killed process).
#pragma once

#include "bench_corpus.h"

#include <cstdint>
#include <string>

struct CSqliteFloorResult {
    int64_t nRows = 0;
    std::string strError;  // empty on success
};

// Creates a new database at dbPath (a path in a private folder where nothing stands yet)
// and stores every message of the corpus in it: read the file, BEGIN, INSERT its folder,
// name and bytes, COMMIT. Closes the database before returning. False, with
// result.strError set, on any failure.
[[nodiscard]] bool RunSqliteFloor(const CBenchCorpus& corpus, const std::string& dbPath, CSqliteFloorResult& result);
