/*
 * Builds the status bar. A title label sits in the bar's normal layout, while the progress bar is
 * a plain child placed by hand. Each resize recomputes the progress bar's rectangle from the bar's
 * width through ProgressRect.
 */
#include "ribbon_status_bar.h"

#include "app_texts.h"
#include "command_ids.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

CRibbonStatusBarCls::CRibbonStatusBarCls(QWidget* pParent) : QStatusBar(pParent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setSizeGripEnabled(false);

    m_pTitlePane = new QLabel(kStrAppTitle, this);
    m_pTitlePane->setObjectName(QStringLiteral("StatusTitlePane"));
    m_pTitlePane->setTextFormat(Qt::PlainText);
    addWidget(m_pTitlePane);

    // Not in the bar's layout: it has a rectangle of its own.
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("StatusProgress"));
    m_pProgress->setProperty("controlId", ID_STATUS_PROGRESS);
    m_pProgress->setTextVisible(false);
    // The 0 to 1000 range gives the bar steps of a tenth of a percent; 500 is half full.
    m_pProgress->setRange(0, 1000);
    m_pProgress->setValue(0);
}

QRect CRibbonStatusBarCls::ProgressRect(int nWidth)
{
    constexpr int nTop = 3;
    constexpr int nBottom = 20;
    const int nRight = nWidth - kProgressMargin;
    // For example, a width of 800 gives left 250 and right 550, so 300 by 17; a width of 400 gives
    // a negative width, which is clamped to 0.
    return {QPoint(kProgressMargin, nTop),
            QSize(std::max(0, nRight - kProgressMargin), nBottom - nTop)};
}

void CRibbonStatusBarCls::resizeEvent(QResizeEvent* pEvent)
{
    QStatusBar::resizeEvent(pEvent);
    m_pProgress->setGeometry(ProgressRect(width()));
    m_pProgress->update();
}
