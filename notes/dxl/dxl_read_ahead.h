#pragma once
// The documents of a list read in order on a thread of their own, a few ahead of the
// one being written: reading the database (a system call per page of every attachment)
// and writing the export then overlap.

#include "notes/lnapi/notes_store_records.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CNotesStoreReader;

class CDxlReadAhead {
public:
    struct CResult {
        bool Read = false;         // Document holds it
        bool OutOfMemory = false;  // too large for the memory left: it fails alone
        std::string Error;         // else: why the database could not be read
        CStoredDocument Document;
    };

    // Starts reading vecUnids, with their contents, in order. Documents wait while the
    // ones read and not yet taken, with the last one taken, hold nBudgetBytes of
    // attachments or nBudgetDocuments documents; so memory grows by about the budget
    // over reading one at a time (a larger document is read alone). While this lives,
    // reader and vecUnids belong to it. Without a thread to be had, Next reads itself.
    CDxlReadAhead(CNotesStoreReader& reader, const std::vector<std::string>& vecUnids,
                  int64_t nBudgetBytes = 16 << 20, size_t nBudgetDocuments = 64);
    // Stops reading and waits for the thread.
    ~CDxlReadAhead();
    CDxlReadAhead(const CDxlReadAhead&) = delete;
    CDxlReadAhead& operator=(const CDxlReadAhead&) = delete;

    // The next document of the list, waiting for it; at most one call per document.
    // The caller lets go of the result it had before it calls again (it counts until then).
    [[nodiscard]] CResult Next();

private:
    [[nodiscard]] CResult ReadOne(size_t nIndex);
    [[nodiscard]] bool MayReadMore() const;
    void ReadAll();

    CNotesStoreReader& m_reader;
    const std::vector<std::string>& m_vecUnids;
    const int64_t m_nBudgetBytes;
    const size_t m_nBudgetDocuments;

    std::mutex m_mutex;
    std::condition_variable m_cvRead;   // a result is waiting, or the reading ended
    std::condition_variable m_cvTaken;  // a result was taken, or stop
    std::deque<std::pair<CResult, int64_t>> m_queueResults;  // with their attachment bytes
    int64_t m_nQueuedBytes = 0;
    int64_t m_nTakenBytes = 0;  // of the result taken last
    size_t m_nNextToTake = 0;
    bool m_bStop = false;
    bool m_bInline = false;  // no thread: Next reads
    std::thread m_thread;    // last: started once the rest is set
};
