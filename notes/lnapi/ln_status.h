#pragma once
// Statuses of the Notes store layer. Every call returns an LNSTATUS, 0 meaning success;
// the calls on documents and folders that the document writer does not examine throw
// their failure status instead (see ln_note.h and ln_view_folder.h), as a plain
// LNSTATUS, i.e. `catch (unsigned long)`.

#include <cstddef>
#include <string>

using LNSTATUS = unsigned long;
using LNBOOL = int;
using LNINT = long;

constexpr LNSTATUS LNNOERROR = 0;

// Each status has one fixed text (LNGetErrorMessageText). The object that failed keeps a
// longer text naming the file and the reason (LNDatabase::GetLastErrorText).
constexpr LNSTATUS LNERR_SESSION_NOT_INITIALIZED = 0x4001;
constexpr LNSTATUS LNERR_INVALID_ARGUMENT = 0x4002;
constexpr LNSTATUS LNERR_SERVER_NOT_SUPPORTED = 0x4003;
constexpr LNSTATUS LNERR_UNSUPPORTED_CHARSET = 0x4004;
constexpr LNSTATUS LNERR_FILE_NOT_FOUND = 0x4010;
constexpr LNSTATUS LNERR_IS_DIRECTORY = 0x4011;
constexpr LNSTATUS LNERR_NOT_REGULAR_FILE = 0x4012;
constexpr LNSTATUS LNERR_ACCESS_DENIED = 0x4013;
constexpr LNSTATUS LNERR_FILE_EXISTS = 0x4014;
constexpr LNSTATUS LNERR_NOT_SQLITE_FILE = 0x4015;
constexpr LNSTATUS LNERR_FOREIGN_DATABASE = 0x4016;
constexpr LNSTATUS LNERR_NEWER_SCHEMA = 0x4017;
constexpr LNSTATUS LNERR_DAMAGED_DATABASE = 0x4018;
constexpr LNSTATUS LNERR_FILE_READ_FAILED = 0x4019;
constexpr LNSTATUS LNERR_OLDER_SCHEMA = 0x401A;
constexpr LNSTATUS LNERR_DATABASE_NOT_OPEN = 0x4020;
constexpr LNSTATUS LNERR_READ_ONLY = 0x4021;
constexpr LNSTATUS LNERR_DISK_FULL = 0x4022;
constexpr LNSTATUS LNERR_WRITE_FAILED = 0x4023;
constexpr LNSTATUS LNERR_DATABASE_BUSY = 0x4024;
constexpr LNSTATUS LNERR_DATABASE_ERROR = 0x4025;
constexpr LNSTATUS LNERR_DATABASE_INCOMPLETE = 0x4026;  // Close: the saved changes are still only in "<file>-wal"
constexpr LNSTATUS LNERR_FOLDER_NOT_FOUND = 0x4030;
constexpr LNSTATUS LNERR_FOLDER_EXISTS = 0x4031;
constexpr LNSTATUS LNERR_INVALID_FOLDER_NAME = 0x4032;
constexpr LNSTATUS LNERR_FOLDER_NOT_OPEN = 0x4033;
constexpr LNSTATUS LNERR_NOTE_NOT_OPEN = 0x4040;
constexpr LNSTATUS LNERR_NOTE_NOT_SAVED = 0x4041;
constexpr LNSTATUS LNERR_NOTE_NOT_FOUND = 0x4042;
constexpr LNSTATUS LNERR_INVALID_ITEM_NAME = 0x4043;
constexpr LNSTATUS LNERR_INVALID_DATETIME = 0x4044;
constexpr LNSTATUS LNERR_VALUE_TOO_LARGE = 0x4045;
constexpr LNSTATUS LNERR_INVALID_ATTACHMENT_NAME = 0x4046;
constexpr LNSTATUS LNERR_OTHER_DATABASE = 0x4047;
constexpr LNSTATUS LNERR_OUT_OF_MEMORY = 0x4050;
constexpr LNSTATUS LNERR_FILE_TOO_LARGE = 0x4051;

// Copies the text of a status into pszBuffer (NUL-terminated, cut at nBufferLength - 1
// bytes without splitting a UTF-8 sequence) and returns the number of bytes written
// before the NUL. An unknown status gives "Unknown error (status N)". nFlags must be 0.
// A null buffer or a length of 0 writes nothing and returns 0.
LNINT LNGetErrorMessageText(LNSTATUS nStatus, char* pszBuffer, LNINT nBufferLength,
                            LNINT nFlags = 0);

// The same text as a string.
[[nodiscard]] std::string LNGetErrorMessageText(LNSTATUS nStatus);
