#pragma once
// The bottom pane: a tab window with the log ("Log Window", tab 0) and the message
// viewer ("File Viewer", tab 1), tabs at the bottom edge.

#include <QDockWidget>
#include <QTabWidget>

class COrvaneListCtrl;
class COrvaneStaticViewer;

// The pane's tab window: flat, tabs at the bottom, no close buttons, no context menu.
class CTabWnd : public QTabWidget {
    Q_OBJECT
public:
    explicit CTabWnd(QWidget* pParent = nullptr);
};

// The pane's tabs, by their index.
enum class EOutputTab : int { Log = 0, Viewer = 1 };

class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputWnd(QWidget* pParent = nullptr);

    // Brings the tab forward, as a click on it would.
    void ShowTab(EOutputTab eTab);
    [[nodiscard]] EOutputTab GetShownTab() const;

    [[nodiscard]] CTabWnd* GetTabWnd() const { return m_pTabWnd; }
    [[nodiscard]] COrvaneListCtrl* GetLogList() const { return m_pLogList; }
    // The message preview panel of the "File Viewer" tab. Owned by the tab window.
    [[nodiscard]] COrvaneStaticViewer* GetFileViewer() const { return m_pFileViewer; }

private:
    CTabWnd* m_pTabWnd = nullptr;
    COrvaneListCtrl* m_pLogList = nullptr;
    COrvaneStaticViewer* m_pFileViewer = nullptr;
};
