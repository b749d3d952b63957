#pragma once
// The checks a file passes before SQLite is allowed near it. They only read: a file
// that fails is left exactly as it was, and no -wal or -shm file is made beside it.

#include "notes/lnapi/ln_status.h"

#include <cstdint>
#include <string>

// "ONSF": the application id every database of this program carries.
constexpr int32_t kNotesStoreApplicationId = 0x4F4E5346;
// The schema this program writes and reads; a file with another user_version is refused.
// Version 2 keeps a document's items in its own row; version 1 (development builds)
// kept them in a table of their own.
constexpr int32_t kNotesStoreSchemaVersion = 3;
// The oldest version this program still opens: 2, before attachments kept their part's
// media type and Content-ID.
constexpr int32_t kNotesStoreFirstReadSchemaVersion = 2;
[[nodiscard]] constexpr bool IsReadableSchemaVersion(int64_t nVersion)
{
    return nVersion >= kNotesStoreFirstReadSchemaVersion && nVersion <= kNotesStoreSchemaVersion;
}

// "its schema version is N; this program reads version M", for a refused version.
[[nodiscard]] std::string DescribeSchemaVersion(int64_t nVersion);

// Reads the file's first 100 bytes (the SQLite header) and its size. Fails with
// LNERR_FILE_NOT_FOUND, LNERR_IS_DIRECTORY, LNERR_NOT_REGULAR_FILE, LNERR_ACCESS_DENIED,
// LNERR_FILE_READ_FAILED, LNERR_NOT_SQLITE_FILE, LNERR_FOREIGN_DATABASE,
// LNERR_NEWER_SCHEMA, LNERR_OLDER_SCHEMA or LNERR_DAMAGED_DATABASE (truncated or impossible header);
// *pstrReason then says what was found, without the path.
// A file shorter than its header says passes only when the write-ahead log beside it
// ("<path>-wal") holds, in its committed frames, every page the file lacks: what a
// checkpoint killed halfway leaves, and SQLite completes from the log.
[[nodiscard]] LNSTATUS CheckNotesFileHeader(const std::string& strPath, std::string* pstrReason);
