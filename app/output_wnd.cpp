/*
 * Builds the bottom dock pane. The tab window is made first, and the log list and the file viewer
 * are created as its children. They are added in the order of EOutputTab's values, so ShowTab and
 * GetShownTab can cast between the enum and the tab index directly.
 */
#include "output_wnd.h"

#include "log_list.h"
#include "orvane_static_viewer.h"

#include <QIcon>
#include <QTabBar>

CTabWnd::CTabWnd(QWidget* pParent) : QTabWidget(pParent)
{
    setObjectName(QStringLiteral("OutputTabs"));
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    setTabsClosable(false);
    setMovable(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    tabBar()->setContextMenuPolicy(Qt::NoContextMenu);
    tabBar()->setExpanding(false);
}

COutputWnd::COutputWnd(QWidget* pParent) : QDockWidget(QStringLiteral(" "), pParent)
{
    setObjectName(QStringLiteral("OutputPane"));
    // Resizable by its splitter, but it neither floats nor closes; no caption strip.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setTitleBarWidget(new QWidget(this));
    setWindowIcon(QIcon(QStringLiteral(":/icons/log-pane.svg")));

    m_pTabWnd = new CTabWnd(this);
    m_pLogList = new COrvaneListCtrl(m_pTabWnd);
    m_pFileViewer = new COrvaneStaticViewer(m_pTabWnd);

    // The order matters: Log must land at index 0 and the viewer at 1, or ShowTab would bring the
    // wrong tab forward.
    m_pTabWnd->addTab(m_pLogList, QStringLiteral("Log Window"));
    m_pTabWnd->addTab(m_pFileViewer, QStringLiteral("File Viewer"));
    ShowTab(EOutputTab::Log);
    setWidget(m_pTabWnd);
}

void COutputWnd::ShowTab(EOutputTab eTab)
{
    m_pTabWnd->setCurrentIndex(static_cast<int>(eTab));
}

EOutputTab COutputWnd::GetShownTab() const
{
    return static_cast<EOutputTab>(m_pTabWnd->currentIndex());
}
