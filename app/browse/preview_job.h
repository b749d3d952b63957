#pragma once
// The preview of one message, on a worker thread. It takes its request as a value
// when it starts and reports through signals only: the finished view, a log entry
// when the preview failed, and its end. Emitted from the worker; connected queued,
// they arrive in that order.

#include "log_entry.h"
#include "preview_worker.h"

#include <QObject>
#include <QString>

#include <optional>

// What one preview needs, taken on the window's thread when the row is clicked.
struct CPreviewParams {
    std::optional<CPreviewRequest> Request;  // empty: no such row, nothing is shown
    QString WorkspacePath;                   // where the message's page is written
    CMailReadOptions Read;                   // how its texts are read
};

class CPreviewJob : public QObject {
    Q_OBJECT
public:
    explicit CPreviewJob(CPreviewParams params);

    // Reads and parses the message once, on the worker's thread. An exception costs
    // the preview (one log line), never the program. finished is always emitted last.
    void Run();

signals:
    // The message could be read: what the panel shows of it, served from memory.
    void prepared(const CPreviewRequest& request, const CPreparedPreview& preview);
    void logEntry(const CLogEntry& entry);
    void finished();

private:
    const CPreviewParams m_params;
};
