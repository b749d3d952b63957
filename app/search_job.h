#pragma once
// A search of the opened tree's folders for a text, on a worker thread. It takes
// what it searches as a value when it starts and reports through signals only: the
// hits as message rows in batches, log entries, the progress, and its end with the
// counts. Emitted from the worker; the window connects them queued, so they arrive
// in the order emitted and the end comes after every hit and log entry.

#include "log_entry.h"
#include "message_list_model.h"

#include "foldertree/folder_listing.h"
#include "foldertree/message_search.h"

#include <QObject>
#include <QString>

#include <stop_token>
#include <string>
#include <vector>

// One folder to search: its path and the name its hits show in the Folder column.
struct CSearchFolder {
    std::string Path;  // native bytes, as the tree gives it
    QString Text;
};

// What one search needs, taken on the window's thread when the search starts.
struct CSearchParams {
    QString Text;                        // what to look for, as typed
    std::vector<CSearchFolder> Folders;  // in the tree's order
    EMessageFileRule Rule = EMessageFileRule::EmlName;  // the tree's: which files are messages
    // Where the hits' texts are kept: the list's store, which lets no text go while
    // the search runs (the window refuses every action meanwhile). Never null.
    CMessageTextStore* TextStore = nullptr;
};

// The log line and closing box of a search: "12 messages found in 300 searched.",
// with the messages that could not be read, the folders that could not be listed,
// and "The search was stopped: " before it when it was.
[[nodiscard]] QString FormatSearchTotal(const CSearchCounts& counts);

class CSearchJob : public QObject {
    Q_OBJECT
public:
    explicit CSearchJob(CSearchParams params);

    // The whole search, on the worker's thread. No hit comes once stop is requested;
    // an exception ends it with one log line. finished is always emitted last.
    void Run(std::stop_token stop);

signals:
    // The next hits, numbered from the first hit of the search.
    void hitsReady(const std::vector<CMessageRow>& vRows);
    void logEntry(const CLogEntry& entry);
    // The caption text and the progress bar's position (folders done, of Folders).
    void progress(const QString& strCaption, int nPos);
    void finished(const CSearchCounts& counts);

private:
    class CListener;

    void Search(std::stop_token stop, CSearchCounts& counts);
    void FlushRows();

    const CSearchParams m_params;
    std::vector<CMessageRow> m_vRows;  // made, not yet emitted
    CMessageTextStore::CWriter m_texts;  // the worker's place in the list's store
};
