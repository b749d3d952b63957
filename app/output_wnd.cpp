#include "output_wnd.h"

#include "log_list.h"

#include <QFrame>
#include <QIcon>
#include <QTabBar>

#include <memory>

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
    auto* pViewer = new QFrame(m_pTabWnd);
    pViewer->setObjectName(QStringLiteral("Preview"));
    pViewer->setAccessibleName(QStringLiteral("Preview"));
    m_pFileViewer = pViewer;

    m_pTabWnd->addTab(m_pLogList, QStringLiteral("Log Window"));
    m_pTabWnd->addTab(m_pFileViewer, QStringLiteral("File Viewer"));
    m_pTabWnd->setCurrentIndex(kLogTab);
    setWidget(m_pTabWnd);
}

void COutputWnd::SetFileViewer(QWidget* pViewer)
{
    if (pViewer == nullptr || pViewer == m_pFileViewer)
        return;
    const bool bWasCurrent = m_pTabWnd->currentIndex() == kViewerTab;
    const std::unique_ptr<QWidget> pOld(m_pFileViewer);
    pViewer->setObjectName(QStringLiteral("Preview"));
    m_pTabWnd->removeTab(kViewerTab);
    m_pTabWnd->insertTab(kViewerTab, pViewer, QStringLiteral("File Viewer"));
    m_pFileViewer = pViewer;
    if (bWasCurrent)
        m_pTabWnd->setCurrentIndex(kViewerTab);
}
