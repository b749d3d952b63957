/*
 * Puts the message grid in a layout without margins so it fills the main view, and hands the
 * view's focus to the grid.
 */
#include "orvane_tarnwick_view.h"

#include "orvane_grid_ctrl.h"

#include <QVBoxLayout>

COrvaneTarnwickView::COrvaneTarnwickView(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("MainView"));
    m_pGrid = new COrvaneGridCtrl(this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pGrid);
    setFocusProxy(m_pGrid);
}
