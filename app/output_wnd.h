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

class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kLogTab = 0;
    static constexpr int kViewerTab = 1;

    explicit COutputWnd(QWidget* pParent = nullptr);

    [[nodiscard]] CTabWnd* GetTabWnd() const { return m_pTabWnd; }
    [[nodiscard]] COrvaneListCtrl* GetLogList() const { return m_pLogList; }
    // The message preview panel of the "File Viewer" tab. Owned by the tab window.
    [[nodiscard]] COrvaneStaticViewer* GetFileViewer() const { return m_pFileViewer; }

private:
    CTabWnd* m_pTabWnd = nullptr;
    COrvaneListCtrl* m_pLogList = nullptr;
    COrvaneStaticViewer* m_pFileViewer = nullptr;
};
