/*
 * Maps each LNSTATUS to a fixed text by a front-to-back search of a constant table. The text is
 * given either as a std::string or copied into a caller's char buffer. The buffer form calls the
 * string form, so both give the same text, including the "Unknown error (status N)" fallback for a
 * status the table lacks.
 */
#include "notes/lnapi/ln_status.h"

#include <algorithm>
#include <cstring>

namespace {

// One row of the lookup table. Text points at a string literal, so it stays valid for the whole
// program and can be returned or copied at any time.
struct CStatusText {
    LNSTATUS Status;
    const char* Text;
};

// Searched front to back, and the first row whose Status matches wins, so a status listed twice
// would only ever show its first text. The rows need not follow the numeric order of the statuses.
constexpr CStatusText kStatusTexts[] = {
    {LNNOERROR, "No error"},
    {LNERR_SESSION_NOT_INITIALIZED, "The Notes session is not initialized"},
    {LNERR_INVALID_ARGUMENT, "Invalid argument"},
    {LNERR_SERVER_NOT_SUPPORTED, "Only local databases are supported (the server name must be empty)"},
    {LNERR_UNSUPPORTED_CHARSET, "Unsupported character set"},
    {LNERR_FILE_NOT_FOUND, "The file or its folder does not exist"},
    {LNERR_IS_DIRECTORY, "The path is a directory, not a database file"},
    {LNERR_NOT_REGULAR_FILE, "The path is not a regular file"},
    {LNERR_ACCESS_DENIED, "Permission denied"},
    {LNERR_FILE_EXISTS, "A file or link already exists at that path"},
    {LNERR_NOT_SQLITE_FILE, "The file is not a Notes database (it is not an SQLite database file)"},
    {LNERR_FOREIGN_DATABASE, "The file is another program's SQLite database, not a Notes database"},
    {LNERR_NEWER_SCHEMA, "The database was written by a newer version of this program"},
    {LNERR_OLDER_SCHEMA, "The database was written by an earlier version of this program, in a layout this version does not read"},
    {LNERR_DAMAGED_DATABASE, "The database file is damaged"},
    {LNERR_FILE_READ_FAILED, "The file could not be read"},
    {LNERR_DATABASE_NOT_OPEN, "The database is not open"},
    {LNERR_READ_ONLY, "The database file is read-only"},
    {LNERR_DISK_FULL, "The disk is full (or the database reached its size limit)"},
    {LNERR_WRITE_FAILED, "Writing to the database file failed"},
    {LNERR_DATABASE_BUSY, "The database is locked by another program"},
    {LNERR_DATABASE_ERROR, "Database error"},
    {LNERR_DATABASE_INCOMPLETE, "The database is incomplete: its last changes are in its file ending in -wal, which must stay beside it"},
    {LNERR_FOLDER_NOT_FOUND, "No folder of that name exists"},
    {LNERR_FOLDER_EXISTS, "A folder of that name already exists"},
    {LNERR_INVALID_FOLDER_NAME, "Invalid folder name"},
    {LNERR_FOLDER_NOT_OPEN, "The folder is not open"},
    {LNERR_NOTE_NOT_OPEN, "The document is not open"},
    {LNERR_NOTE_NOT_SAVED, "The document has not been saved"},
    {LNERR_NOTE_NOT_FOUND, "No document with that universal ID exists"},
    {LNERR_INVALID_ITEM_NAME, "Invalid item name"},
    {LNERR_INVALID_DATETIME, "Invalid date or time"},
    {LNERR_VALUE_TOO_LARGE, "The value is too large to be stored"},
    {LNERR_INVALID_ATTACHMENT_NAME, "Invalid attachment name"},
    {LNERR_OTHER_DATABASE, "The document or folder belongs to another database"},
    {LNERR_OUT_OF_MEMORY, "Not enough memory"},
    {LNERR_FILE_TOO_LARGE, "The database file reached the largest size this process may write (file size limit)"},
};

} // namespace

// A status missing from the table gets its number in decimal; for example, 99 gives "Unknown error
// (status 99)".
std::string LNGetErrorMessageText(LNSTATUS nStatus)
{
    for (const CStatusText& entry : kStatusTexts) {
        if (entry.Status == nStatus) return entry.Text;
    }
    return "Unknown error (status " + std::to_string(nStatus) + ")";
}

LNINT LNGetErrorMessageText(LNSTATUS nStatus, char* pszBuffer, LNINT nBufferLength, LNINT nFlags)
{
    // Returns 0 without writing for a null buffer, a length of zero or below, or any nonzero
    // flags. A length of at least 1 leaves room for the NUL written below.
    if (pszBuffer == nullptr || nBufferLength <= 0 || nFlags != 0) return 0;
    const std::string strText = LNGetErrorMessageText(nStatus);
    // Counts the bytes that fit before the NUL. With nBufferLength 10, the 8-byte "No error" gives
    // nCopy 8; with nBufferLength 5 it gives 4, which is "No e".
    size_t nCopy = std::min(strText.size(), static_cast<size_t>(nBufferLength - 1));
    // never leave half of a UTF-8 sequence at the cut
    while (nCopy > 0 && nCopy < strText.size() &&
           (static_cast<unsigned char>(strText[nCopy]) & 0xC0) == 0x80) {
        // Steps back while the byte at the cut is a continuation byte (bits 10xxxxxx), so the cut
        // lands on the first byte of a sequence. A cut at the very end of the text splits nothing
        // and is not moved.
        --nCopy;
    }
    // nCopy is at most nBufferLength - 1, so the NUL at index nCopy stays inside the buffer.
    std::memcpy(pszBuffer, strText.data(), nCopy);
    pszBuffer[nCopy] = '\0';
    // The count excludes the NUL, so it equals the C-string length of the buffer, since no table
    // text contains a NUL.
    return static_cast<LNINT>(nCopy);
}
