#pragma once
// The log: a list of lines that only grows (CLogModel), and the one-column list
// that shows it in the "Log Window" tab (COrvaneListCtrl).

#include <QAbstractListModel>
#include <QTreeView>

#include <vector>

class CLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Adds strLine as the new last line, unchanged (no time stamp, no prefix).
    void AppendLine(const QString& strLine);
    [[nodiscard]] const std::vector<QString>& GetLines() const { return m_Lines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;

private:
    std::vector<QString> m_Lines;
};

// Report view with a single 1500-pixel column and no header: a line longer than
// that is cut in the list (the file still gets it whole). The view does not
// scroll to a new line. No context menu.
class COrvaneListCtrl : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 1500;

    explicit COrvaneListCtrl(QWidget* pParent = nullptr);
    [[nodiscard]] CLogModel& GetLog() { return m_Log; }

private:
    CLogModel m_Log;
};
