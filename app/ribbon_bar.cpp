/*
 * Lays out and paints the ribbon. The bar paints a dark tab row and a light body, places the round
 * application button by hand at the top left, and puts the panels in a strip that scrolls
 * sideways. Each panel holds a centred row of large buttons. A click or shortcut on a button makes
 * its panel emit CommandIssued with the button's id, and the bar forwards that as its own signal.
 * FindButton finds buttons again through the "commandId" property each one carries.
 */
#include "ribbon_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The height of the dark tab row. The panels' layout starts 4 pixels below it, and the category
// tab ends exactly at its bottom edge.
constexpr int kTabRowHeight = 30;
// This is also the left edge of the category tab and, with the right margin, the bar's whole
// minimum width.
constexpr int kPanelRowLeft = 58;  // room for the application button
constexpr int kLargeImageSize = 32;

const QColor kTabRowTop(0x2B, 0x3C, 0x59);
const QColor kTabRowBottom(0x35, 0x49, 0x6A);
const QColor kBodyTop(0xF5, 0xF7, 0xFA);
const QColor kBodyBottom(0xDC, 0xE3, 0xED);
const QColor kBodyLine(0x9D, 0xAB, 0xC1);
const QColor kCategoryText(0x1E, 0x39, 0x5B);

}  // namespace

QIcon LoadRibbonImage(int nImage)
{
    // Indexes 6 and 7 of the strip are unused.
    static const std::array<const char*, 10> kImages = {
        "open", "stop", "save", "search", "export", "log", nullptr, nullptr, "help", "about"};
    // Indexes out of range and empty slots both give a null icon, so a button with such an Image
    // shows no picture.
    if (nImage < 0 || nImage >= static_cast<int>(kImages.size()) || kImages[nImage] == nullptr)
        return {};
    // For example, index 3 gives ":/icons/ribbon/search.svg".
    return QIcon(QStringLiteral(":/icons/ribbon/%1.svg").arg(QLatin1String(kImages[nImage])));
}

CRibbonMainButton::CRibbonMainButton(QWidget* pParent) : QToolButton(pParent)
{
    setObjectName(QStringLiteral("RibbonApplicationButton"));
    setFixedSize(kSize, kSize);
    setIconSize(QSize(26, 26));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void CRibbonMainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the 1.6-pixel outline, which is drawn centred on the ellipse's
    // edge, inside the widget.
    const QRectF orb = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // The hot state brightens only the two inner gradient stops; the outer stop stays the same
    // either way.
    const bool bHot = underMouse() || isDown();

    // The gradient's focus sits 30 percent of the height below the top, giving a light spot above
    // the middle; its radius is three quarters of the width.
    QRadialGradient fill(orb.center().x(), orb.top() + orb.height() * 0.3, orb.width() * 0.75);
    fill.setColorAt(0.0, bHot ? QColor(0x9C, 0xC2, 0xF5) : QColor(0x7E, 0xA8, 0xE6));
    fill.setColorAt(0.55, bHot ? QColor(0x3A, 0x72, 0xC8) : QColor(0x2C, 0x5E, 0xB0));
    fill.setColorAt(1.0, QColor(0x16, 0x33, 0x6A));
    painter.setPen(QPen(QColor(0xE9, 0xEF, 0xF8), 1.6));
    painter.setBrush(fill);
    painter.drawEllipse(orb);

    // The glossy upper half.
    QPainterPath gloss;
    // The gloss keeps 4 pixels off each side and 2 off the top, and stops 45 percent of the orb's
    // height short of its bottom, so it covers only the upper part.
    gloss.addEllipse(orb.adjusted(4, 2, -4, -orb.height() * 0.45));
    QLinearGradient shine(0, orb.top(), 0, orb.center().y());
    shine.setColorAt(0.0, QColor(255, 255, 255, 150));
    shine.setColorAt(1.0, QColor(255, 255, 255, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawPath(gloss);

    const QSize imageSize = iconSize();
    const QRect imageRect(QPoint(0, 0), imageSize);
    // Centres the icon at iconSize on the button. For example, a 42-pixel button has centre (20,
    // 20) and a 26-pixel image has centre (12, 12), so the image is painted at offset (8, 8).
    icon().paint(&painter, imageRect.translated(rect().center() - imageRect.center()));
}

CRibbonPanel::CRibbonPanel(const QString& strName, const QIcon& icon, QWidget* pParent)
    : QFrame(pParent), m_strName(strName)
{
    setObjectName(QStringLiteral("RibbonPanel"));
    setWindowIcon(icon);  // the image a panel shows when the ribbon has no room for it
    auto* pColumn = new QVBoxLayout(this);
    pColumn->setContentsMargins(3, 3, 3, 0);
    pColumn->setSpacing(1);
    m_pButtonRow = new QHBoxLayout;
    m_pButtonRow->setSpacing(2);
    // The buttons stay together in the middle when the label is the wider.
    m_pButtonRow->addStretch(1);
    m_pButtonRow->addStretch(1);
    // Stretch factor 1 gives the button row all the panel's spare height; the label keeps only its
    // own height.
    pColumn->addLayout(m_pButtonRow, 1);
    auto* pLabel = new QLabel(strName, this);
    pLabel->setObjectName(QStringLiteral("RibbonPanelLabel"));
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setAlignment(Qt::AlignCenter);
    pColumn->addWidget(pLabel);
}

namespace {

// "Open the folder. (Ctrl+O)": the keys as the user's platform writes them.
QString ToolTipWithShortcuts(const CRibbonButtonInfo& info)
{
    // Without shortcuts the tooltip is returned as it is, so no empty brackets appear.
    if (info.Shortcuts.isEmpty())
        return info.ToolTip;
    QStringList keys;
    for (const QKeySequence& sequence : info.Shortcuts)
        keys.push_back(sequence.toString(QKeySequence::NativeText));
    // Several shortcuts are joined by ", " inside one pair of brackets.
    return info.ToolTip + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A large ribbon button: at least 56 pixels wide, and never narrower than its
// image and text need (a layout short of room may not squeeze it).
class CRibbonButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override
    {
        const QSize hint = QToolButton::sizeHint();
        // For example, a natural width of 40 becomes 56 and a width of 70 stays 70; the height is
        // never changed.
        return {std::max(56, hint.width()), hint.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

QToolButton* CRibbonPanel::AddButton(const CRibbonButtonInfo& info)
{
    auto* pButton = new CRibbonButton(this);
    // The id goes into both the object name and the "commandId" property; FindButton searches by
    // the property.
    pButton->setObjectName(QStringLiteral("RibbonButton%1").arg(info.Id));
    pButton->setProperty("commandId", info.Id);
    pButton->setProperty("ribbonButton", true);
    pButton->setText(info.Text);
    pButton->setToolTip(ToolTipWithShortcuts(info));
    pButton->setIcon(LoadRibbonImage(info.Image));
    pButton->setIconSize(QSize(kLargeImageSize, kLargeImageSize));
    pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pButton->setAutoRaise(true);
    // Tab reaches the commands; a click leaves the focus where the user works.
    pButton->setFocusPolicy(Qt::TabFocus);
    pButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The id is captured by value, so the slot does not depend on info outliving this call.
    connect(pButton, &QToolButton::clicked, this, [this, nId = info.Id] { emit CommandIssued(nId); });
    // click() does nothing while the button is greyed out, as for the mouse.
    for (const QKeySequence& keys : info.Shortcuts) {
        // The button is the shortcut's parent, so the shortcut is deleted with it; WindowShortcut
        // makes it fire anywhere in the button's top-level window.
        auto* pShortcut = new QShortcut(keys, pButton);
        pShortcut->setContext(Qt::WindowShortcut);
        connect(pShortcut, &QShortcut::activated, pButton, &QToolButton::click);
    }
    // Before the closing stretch.
    m_pButtonRow->insertWidget(m_pButtonRow->count() - 1, pButton);
    m_vecButtons.push_back(pButton);
    return pButton;
}

CRibbonBarCls::CRibbonBarCls(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("RibbonBar"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pRow = new QHBoxLayout(this);
    // The top margin keeps the panels clear of the painted tab row plus 4 pixels, and the left
    // margin clears the application button. Neither area is a widget, so only these margins keep
    // the layout off them.
    pRow->setContentsMargins(kPanelRowLeft, kTabRowHeight + 4, 6, 5);
    pRow->setSpacing(0);

    // The panels keep their size at any width: when the window is narrower than
    // they are, the strip scrolls sideways instead of squeezing buttons together.
    m_pPanelScroll = new QScrollArea(this);
    m_pPanelScroll->setObjectName(QStringLiteral("RibbonPanelScroll"));
    m_pPanelScroll->setFrameShape(QFrame::NoFrame);
    // Lets the strip grow to fill the viewport when the bar is wider than the panels, so the
    // trailing stretch can hold the panels at the left.
    m_pPanelScroll->setWidgetResizable(true);
    m_pPanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pPanelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the strip fills its background, so the bar's painted gradient shows
    // through behind the panels.
    m_pPanelScroll->viewport()->setAutoFillBackground(false);
    auto* pStrip = new QWidget;
    pStrip->setObjectName(QStringLiteral("RibbonPanelStrip"));
    pStrip->setAutoFillBackground(false);
    m_pPanelRow = new QHBoxLayout(pStrip);
    m_pPanelRow->setContentsMargins(0, 0, 0, 0);
    m_pPanelRow->setSpacing(4);
    // The trailing stretch; AddPanel inserts at the panel count, which always lands before it.
    m_pPanelRow->addStretch(1);
    m_pPanelScroll->setWidget(pStrip);
    pRow->addWidget(m_pPanelScroll);

    m_pMainButton = new CRibbonMainButton(this);
    // The button is outside the layout: at (8, 3) a 42-pixel button spans x 8 to 50, inside the
    // 58-pixel left margin the layout keeps free.
    m_pMainButton->move(8, 3);
    m_pMainButton->raise();
}

QSize CRibbonBarCls::minimumSizeHint() const
{
    // As narrow as the window likes; never lower than the panels plus a scroll bar.
    const int nStrip = m_pPanelScroll->widget()->sizeHint().height();
    const int nBar = m_pPanelScroll->horizontalScrollBar()->sizeHint().height();
    const QMargins margins = layout()->contentsMargins();
    // The width is only the left room plus the right margin, 58 + 6 = 64, so the window may be
    // narrowed freely while the strip scrolls.
    return {kPanelRowLeft + margins.right(), margins.top() + nStrip + nBar + margins.bottom()};
}

QSize CRibbonBarCls::sizeHint() const
{
    const QSize minimum = minimumSizeHint();
    // The preferred width is the layout's natural width with every panel shown; the height always
    // stays at the minimum, matching the fixed vertical size policy.
    return {std::max(minimum.width(), layout()->sizeHint().width()), minimum.height()};
}

void CRibbonBarCls::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // The room under the panels is the scroll bar's, shown only when needed.
    m_pPanelScroll->setFixedHeight(height() - layout()->contentsMargins().top() - layout()->contentsMargins().bottom());
}

void CRibbonBarCls::SetCategoryName(const QString& strName)
{
    m_strCategory = strName;
    // Only repaints: the name is drawn in paintEvent, and no widget holds it.
    update();
}

CRibbonPanel* CRibbonBarCls::AddPanel(const QString& strName, const QIcon& icon)
{
    auto* pPanel = new CRibbonPanel(strName, icon, this);
    // Before the stretch that keeps the panels at the left.
    m_pPanelRow->insertWidget(static_cast<int>(m_vecPanels.size()), pPanel);
    m_vecPanels.push_back(pPanel);
    // A signal-to-signal connection, so the panel's id reaches the bar's listeners unchanged.
    connect(pPanel, &CRibbonPanel::CommandIssued, this, &CRibbonBarCls::CommandIssued);
    return pPanel;
}

QToolButton* CRibbonBarCls::FindButton(int nId) const
{
    // A linear search over every panel's buttons; when two buttons share an id, the first one
    // found is returned.
    for (const CRibbonPanel* pPanel : m_vecPanels)
        for (QToolButton* pButton : pPanel->GetButtons())
            if (pButton->property("commandId").toInt() == nId)
                return pButton;
    return nullptr;
}

QRect CRibbonBarCls::CategoryTabRect() const
{
    QFont font = this->font();
    font.setBold(true);
    // Measured in the bold font that paintEvent draws the name with, so the text fits its tab.
    const int nTextWidth = QFontMetrics(font).horizontalAdvance(m_strCategory);
    // For example, a name 80 pixels wide gives a tab at x 58, y 6, 116 wide and 24 high, so its
    // bottom meets the tab row's bottom at 30.
    return {kPanelRowLeft, 6, nTextWidth + 36, kTabRowHeight - 6};
}

void CRibbonBarCls::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient tabRow(0, 0, 0, kTabRowHeight);
    tabRow.setColorAt(0, kTabRowTop);
    tabRow.setColorAt(1, kTabRowBottom);
    painter.fillRect(QRect(0, 0, width(), kTabRowHeight), tabRow);

    const QRect body(0, kTabRowHeight, width(), height() - kTabRowHeight);
    QLinearGradient bodyFill(0, body.top(), 0, body.bottom());
    bodyFill.setColorAt(0, kBodyTop);
    bodyFill.setColorAt(1, kBodyBottom);
    painter.fillRect(body, bodyFill);
    painter.setPen(kBodyLine);
    // A one-pixel line along the bar's bottom edge marks where it ends.
    painter.drawLine(0, height() - 1, width(), height() - 1);

    // Without a category name no tab is drawn, only the two gradients and the line.
    if (m_strCategory.isEmpty())
        return;
    // The active category's tab grows out of the body: same colour, no line between.
    const QRectF tab = QRectF(CategoryTabRect()).adjusted(0.5, 0.5, -0.5, 1);
    QPainterPath tabPath;
    constexpr double dRadius = 4;
    tabPath.moveTo(tab.left(), tab.bottom());
    tabPath.lineTo(tab.left(), tab.top() + dRadius);
    // With the corner itself as the control point, each top corner is rounded over 4 pixels; the
    // bottom edge is left open, and the fill closes it.
    tabPath.quadTo(tab.left(), tab.top(), tab.left() + dRadius, tab.top());
    tabPath.lineTo(tab.right() - dRadius, tab.top());
    tabPath.quadTo(tab.right(), tab.top(), tab.right(), tab.top() + dRadius);
    tabPath.lineTo(tab.right(), tab.bottom());
    painter.setPen(Qt::NoPen);
    // Filled with kBodyTop, the body's colour at its top edge, so the tab and the body read as one
    // surface.
    painter.setBrush(kBodyTop);
    painter.drawPath(tabPath);

    QFont font = this->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kCategoryText);
    painter.drawText(CategoryTabRect(), Qt::AlignCenter, m_strCategory);
}
