#pragma once
// Faults of the disk and of other processes, for the tests of what the store does about
// them. While a CSqliteFaults lives, SQLite opens every new connection's files through a
// file system of its own over the default one:
// - writes to main database files may fail with SQLITE_FULL (FailDatabaseWrites); the
//   write-ahead log still takes every save, so what fails is the checkpoint that copies
//   the log into the database file, as on a disk that fills during a run;
// - the waits of a busy timeout take no time: a lock held by another connection makes a
//   write fail at once, as after the whole timeout;
// - every file opened is recorded, with whether it was opened for writing.

#include <string>
#include <vector>

struct sqlite3;

class CSqliteFaults {
public:
    CSqliteFaults();
    ~CSqliteFaults();
    CSqliteFaults(const CSqliteFaults&) = delete;
    CSqliteFaults& operator=(const CSqliteFaults&) = delete;

    // The next nWrites writes to a database file fail (-1: every one); 0 ends it.
    void FailDatabaseWrites(int nWrites);
    // Writes to database files that failed so far.
    [[nodiscard]] int FailedWrites() const;
    // The files opened so far (as SQLite names them), and those opened for writing.
    [[nodiscard]] std::vector<std::string> FilesOpened() const;
    [[nodiscard]] std::vector<std::string> FilesOpenedForWriting() const;
};

// Another process's writer: holds the write lock of the database at strPath (BEGIN
// IMMEDIATE on a connection of its own) while it lives.
class CWriteLockHolder {
public:
    explicit CWriteLockHolder(const std::string& strPath);
    ~CWriteLockHolder();
    CWriteLockHolder(const CWriteLockHolder&) = delete;
    CWriteLockHolder& operator=(const CWriteLockHolder&) = delete;

    [[nodiscard]] bool IsHeld() const { return m_bHeld; }

private:
    sqlite3* m_pDb = nullptr;
    bool m_bHeld = false;
};
