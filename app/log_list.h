#pragma once
// The log: a list of entries that only grows (CLogModel), and the one-column list
// that shows their lines in the "Log Window" tab (COrvaneListCtrl).

#include "log_entry.h"

#include <QAbstractListModel>
#include <QTreeView>

#include <vector>

class CLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Adds the entry as the new last line; its line is shown as FormatLogLine
    // makes it (no time stamp or prefix of the pane's own).
    void AppendEntry(CLogEntry entry);
    [[nodiscard]] const std::vector<CLogEntry>& GetEntries() const { return m_vecEntries; }
    // The lines of all entries, in order, as the Log file holds them.
    [[nodiscard]] std::vector<QString> GetLines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;

private:
    std::vector<CLogEntry> m_vecEntries;
};

// Report view with a single 1500-pixel column and no header: a line longer than
// that is cut in the list (the file still gets it whole). The view does not
// scroll to a new line. No context menu.
class COrvaneListCtrl : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 1500;

    explicit COrvaneListCtrl(QWidget* pParent = nullptr);
    [[nodiscard]] CLogModel& GetLog() { return m_modelLog; }

private:
    CLogModel m_modelLog;
};
