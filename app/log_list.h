#pragma once
// The log: a list of entries that only grows (CLogModel), and the one-column list
// that shows their lines in the "Log Window" tab (COrvaneListCtrl).

#include "log_entry.h"

#include <QAbstractListModel>
#include <QTreeView>

#include <deque>
#include <vector>

class CLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Adds the entry as the new last line; its line is shown as FormatLogLine
    // makes it (no time stamp or prefix of the pane's own).
    void AppendEntry(CLogEntry entry);
    // The same, but the views learn of queued entries together, at most
    // kQueueDelayMs later or at the next AppendEntry or FlushQueuedEntries: a
    // conversion logs a line per message, faster than a view can usefully lay
    // itself out again. The entry is in the log (GetEntries, GetLines) at once.
    void QueueEntry(CLogEntry entry);
    void FlushQueuedEntries();
    static constexpr int kQueueDelayMs = 100;
    // Every entry, queued ones included.
    [[nodiscard]] const std::deque<CLogEntry>& GetEntries() const { return m_deqEntries; }
    // The lines of all entries, in order, as the Log file holds them.
    [[nodiscard]] std::vector<QString> GetLines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;

private:
    // A log grows to hundreds of thousands of entries: a deque adds one without
    // ever moving the others, which would hold up the window's thread.
    std::deque<CLogEntry> m_deqEntries;
    std::size_t m_nShown = 0;  // entries the views know of; the rest are queued
    bool m_bFlushPlanned = false;
};

// Report view with a single 1500-pixel column and no header: a line longer than
// that is cut in the list (the file still gets it whole). While its last line is
// in view, the view follows new lines; once the user scrolls up it stays where
// it is, until the user scrolls back to the end. No context menu.
class COrvaneListCtrl : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 1500;

    explicit COrvaneListCtrl(QWidget* pParent = nullptr);
    [[nodiscard]] CLogModel& GetLog() { return m_modelLog; }

    // True while new lines scroll into view.
    [[nodiscard]] bool IsFollowingNewLines() const { return m_bFollow; }

private:
    CLogModel m_modelLog;
    bool m_bFollow = true;
};
