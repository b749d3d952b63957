#pragma once
// The listing of one folder in the message list, on a worker thread. It takes what
// it lists as a value when it starts and reports through signals only: the count,
// the rows in batches, log entries, the progress, and its end. Emitted from the
// worker; the window connects them queued, so they arrive in the order emitted and
// the end comes after every row and log entry of the listing.

#include "log_entry.h"
#include "message_list_model.h"

#include "foldertree/folder_listing.h"
#include "mail/mail_read_options.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

// What one listing needs, taken on the window's thread when the folder is chosen.
struct CFolderScanParams {
    std::string FolderPath;  // native bytes; empty: the item is no folder, nothing is listed
    QString ItemText;        // the folder's name as the tree shows it
    // Where the rows' texts are kept: the list's store, which lets no text go while
    // the listing runs (the window refuses every action meanwhile). Never null.
    CMessageTextStore* TextStore = nullptr;
    EMessageFileRule Rule = EMessageFileRule::EmlName;  // the tree's: which files are listed
    CMailReadOptions Read;                              // how the rows' texts are read
};

class CFolderScanJob : public QObject {
    Q_OBJECT
public:
    explicit CFolderScanJob(CFolderScanParams params);

    // The whole listing, on the worker's thread. It ends before the next row once
    // stop is requested; an exception ends it with one log line. finished is always
    // emitted last.
    void Run(std::stop_token stop);

signals:
    // The folder holds nTotal message files; rows follow.
    void counted(qint64 nTotal);
    // The next rows, in the names' order, numbered from the first row of the listing.
    void rowsReady(const std::vector<CMessageRow>& vRows);
    void logEntry(const CLogEntry& entry);
    // The caption text and the progress bar's position, at a pace a person can read.
    void progress(const QString& strCaption, int nPos);
    void finished();

private:
    void List(std::stop_token stop);
    void FlushRows();

    const CFolderScanParams m_params;
    std::vector<CMessageRow> m_vRows;  // made, not yet emitted
};
