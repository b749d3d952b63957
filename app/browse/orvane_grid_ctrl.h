#pragma once
// The message list: six columns over a CMessageListModel (a seventh, Folder, for a
// search's hits), a 30-pixel row header, a filter row under the column header
// ("<Filter>" under To, From, Subject, Date/Time and Folder) and sorting by a click
// on a column header. A left click on a row activates it (rowActivated); the row the
// keys rest on becomes current (rowCurrent).

#include "message_list_model.h"

#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <array>
#include <optional>

class QLineEdit;

// The column header with the filter row drawn under its sections.
class CGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CGridHeader(QWidget* pParent = nullptr);
    [[nodiscard]] QLineEdit* GetFilterEdit(int nColumn) const;
    QSize sizeHint() const override;
    // Puts each filter box under its column, where the columns are now.
    void PlaceFilterEdits();
    // Empties every filter box (the rows they hid show again).
    void ClearFilters();

signals:
    void FilterChanged(int nColumn, const QString& strText);

protected:
    void updateGeometries() override;
    void paintSection(QPainter* pPainter, const QRect& rect, int nSection) const override;

private:
    [[nodiscard]] int FilterRowHeight() const;

    std::array<QLineEdit*, CMessageListModel::kColumnCount> m_FilterEdits{};
};

class COrvaneGridCtrl : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeaderWidth = 30;
    // How long the current row must stay before the keyboard previews it: holding
    // an arrow key walks the rows without starting a preview for each.
    static constexpr int kKeyPreviewDelayMs = 300;
    explicit COrvaneGridCtrl(QWidget* pParent = nullptr);

    [[nodiscard]] CMessageListModel& GetModel() { return m_modelMessages; }
    [[nodiscard]] CGridHeader* GetHeader() const { return m_pHeader; }

    void AppendRow(CMessageRow row) { m_modelMessages.AppendRow(row); }
    // Empties the list for a new listing: its rows and its filters go, its sort stays,
    // and the Folder column is hidden (a listing's rows share one folder).
    void RemoveAll();
    // Shows or hides the Folder column; a search shows it after RemoveAll.
    void ShowFolderColumn(bool bShow);
    [[nodiscard]] std::int64_t GetRowCount() const { return m_modelMessages.GetRowCount(); }
    // Selects the shown row whose id is nRowId; false when it is hidden or missing.
    bool SelectRowById(std::int64_t nRowId);

    // Lays the rows out and repaints them, unless the only change since the last
    // layout is rows added below the last one shown: a scan adds thousands there,
    // and then only the scroll bar changes.
    void doItemsLayout() override;

    // Runs before kKeyPreviewDelayMs once the keys moved the current row.
    [[nodiscard]] QTimer& GetKeyPreviewTimer() { return m_timerKeyPreview; }

signals:
    // A left click on the row whose id is nRowId (the row selected first).
    void rowActivated(int nRowId);
    // The keys moved the current row to nRowId and it rested there kKeyPreviewDelayMs.
    void rowCurrent(int nRowId);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void scrollContentsBy(int nDx, int nDy) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void OnHeaderClicked(int nSection);
    // Subject takes the width the other columns leave (at least its first width):
    // the column a reader needs most gets the room a wider window gives.
    void FitSubjectColumn();
    void OnRowsInserted(int nFirst);
    void OnRowsChanged();
    void OnKeyPreviewTimer();
    // The last row in the viewport, or -1 when the viewport is not full; looked up
    // once per layout, scroll or resize: the lookup walks every row after rows
    // were added.
    [[nodiscard]] int LastShownRow();

    CMessageListModel m_modelMessages;
    CGridHeader* m_pHeader = nullptr;
    // Since the last layout: whether the model changed, and whether every change
    // added rows below the last row shown.
    bool m_bChangedSinceLayout = false;
    bool m_bOnlyAddedOutOfSight = false;
    std::optional<int> m_nLastShownRow;
    QTimer m_timerKeyPreview;
};
