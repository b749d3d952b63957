#pragma once
// A disk that is full for database files only: while an object of this class lives,
// SQLite opens every file through a file system of its own over the default one, and
// the writes it is told to fail, to main database files only, fail with SQLITE_FULL.
// The write-ahead log still takes every save; what fails is the checkpoint that copies
// the log into the database file, as on a disk that fills during a run.

class CDatabaseWriteFailure {
public:
    CDatabaseWriteFailure();
    ~CDatabaseWriteFailure();
    CDatabaseWriteFailure(const CDatabaseWriteFailure&) = delete;
    CDatabaseWriteFailure& operator=(const CDatabaseWriteFailure&) = delete;

    // The next nWrites writes to a database file fail (-1: every one); 0 ends it.
    void FailWrites(int nWrites);
    // Writes to database files that failed so far.
    [[nodiscard]] int FailedWrites() const;
};
