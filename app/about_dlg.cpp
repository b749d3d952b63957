/*
 * Builds the modal About box from child widgets placed in dialog units derived from the base font,
 * plus link buttons that open a prefixed address with the desktop. The constructor creates every
 * child and lays them out once. InitDialog fills the texts and the link addresses and prefixes
 * from a CProductConfig, hides links without text, and lays out again so the links can widen to
 * their new text. DoModal runs InitDialog and then exec. A press on the box itself starts a
 * window-manager move, or else a manual drag that press, move and release track through
 * m_bDragging and m_ptDragOffset.
 */
#include "about_dlg.h"

#include "app_texts.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWindow>

#include <algorithm>

namespace {

// Box size and banner height in dialog units. DialogRect turns them into pixels, counting widths
// in quarters of m_nBaseX and heights in eighths of m_nBaseY.
constexpr int kDialogWidth = 263;
constexpr int kDialogHeight = 166;
constexpr int kBannerHeight = 52;

// The family list is a fallback chain: the first installed family is used, and the SansSerif hint
// decides when none is. A pixel size fixes the glyph height in pixels rather than points.
QFont MakeAboutFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

// A flat button styled as an underlined link. TabFocus lets the keyboard reach it but a mouse
// click does not focus it. The click handler asks GetTargetUrl on every click, so the order of
// SetUrl and SetUrlPrefix does not matter. An empty address gives an empty QUrl, and the click
// then does nothing.
CUrlLinkButton::CUrlLinkButton(QWidget* pParent) : QPushButton(pParent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(QStringLiteral(
        "QPushButton { border: none; padding: 0; color: #0b57b5; text-decoration: underline;"
        " text-align: left; background: transparent; }"
        "QPushButton:hover { color: #1a73e8; }"
        "QPushButton:focus { outline: 1px dotted #0b57b5; }"));
    connect(this, &QPushButton::clicked, this, [this] {
        const QUrl url = GetTargetUrl();
        if (url.isValid() && !url.isEmpty())
            QDesktopServices::openUrl(url);
    });
}

// The address is also the shown text, so InitDialog's check of text() hides every link whose
// address is empty.
void CUrlLinkButton::SetUrl(const QString& strAddress)
{
    m_strAddress = strAddress;
    setText(strAddress);
}

void CUrlLinkButton::SetUrlPrefix(const QString& strPrefix)
{
    m_strPrefix = strPrefix;
}

// Joins the prefix and the address, so "mailto:" before a mail address gives a mailto URL.
// Tolerant mode still parses an address with stray characters. An empty address returns an empty
// URL whatever the prefix is.
QUrl CUrlLinkButton::GetTargetUrl() const
{
    if (m_strAddress.isEmpty())
        return {};
    return QUrl(m_strPrefix + m_strAddress, QUrl::TolerantMode);
}

// All children get this dialog as parent, so the dialog owns and deletes them. The two labels
// start with a one-character text until InitDialog sets theirs.
COrvaneAboutDlg::COrvaneAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_fontAbout(MakeAboutFont())
{
    setObjectName(QStringLiteral("AboutBox"));
    setModal(true);

    // Dialog units follow the base font, as the box's layout is given in them.
    const QFontMetrics metrics(font());
    // The average letter width, rounded to the nearest pixel: adding 26, half of the 52 letters,
    // before dividing rounds instead of truncating. For example, an advance of 338 gives (338 +
    // 26) / 52 = 7. The minimum of 1 keeps DialogRect from shrinking every control to zero.
    m_nBaseX = std::max(1, (metrics.horizontalAdvance(QStringLiteral(
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
                            + 26) / 52);
    // The line height of the base font is the vertical unit, again at least 1 pixel.
    m_nBaseY = std::max(1, metrics.height());

    // The banner and the texts let the mouse through to the box, which is dragged.
    m_pBanner = new QLabel(this);
    m_pBanner->setObjectName(QStringLiteral("AboutBanner"));
    m_pBanner->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_pProductName = new QLabel(QStringLiteral("d"), this);
    m_pProductName->setObjectName(QStringLiteral("AboutCtrl%1").arg(IDC_PRODUCT_NAME));
    m_pProductName->setTextFormat(Qt::PlainText);
    m_pProductName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pProductName->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_pWebLink = new CUrlLinkButton(this);
    m_pWebLink->setObjectName(QStringLiteral("AboutCtrl%1").arg(IDC_LINK_WEB));
    m_pSupportLink = new CUrlLinkButton(this);
    m_pSupportLink->setObjectName(QStringLiteral("AboutCtrl%1").arg(IDC_LINK_SUPPORT));
    m_pSalesLink = new CUrlLinkButton(this);
    m_pSalesLink->setObjectName(QStringLiteral("AboutCtrl%1").arg(IDC_LINK_SALES));

    m_pNotice = new QLabel(QStringLiteral("d"), this);
    m_pNotice->setObjectName(QStringLiteral("AboutCtrl%1").arg(IDC_NOTICE));
    m_pNotice->setTextFormat(Qt::PlainText);
    m_pNotice->setAlignment(Qt::AlignCenter);
    m_pNotice->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* pSeparator = new QFrame(this);
    pSeparator->setObjectName(QStringLiteral("AboutSeparator"));
    pSeparator->setFrameShape(QFrame::HLine);
    pSeparator->setFrameShadow(QFrame::Sunken);
    pSeparator->setAttribute(Qt::WA_TransparentForMouseEvents);
    // LayOut never moves the separator, so it is placed only here. With bases 6 and 13 it becomes
    // x 15, y 225, width 367 and height 3 pixels.
    pSeparator->setGeometry(DialogRect(10, 139, 245, 2));

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("AboutOk"));
    // As the default button, OK answers Enter, and accept closes the box with the Accepted result.
    m_pOk->setDefault(true);
    m_pOk->setAutoDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

    // Laid out once now so the box has a size even if it is shown before InitDialog.
    LayOut();
}

// Each value is scaled and truncated on its own. With bases 7 and 16, (89, 82, 98, 11) gives x
// 623/4 = 155, y 1312/8 = 164, width 686/4 = 171 and height 176/8 = 22.
QRect COrvaneAboutDlg::DialogRect(int nX, int nY, int nWidth, int nHeight) const
{
    return {nX * m_nBaseX / 4, nY * m_nBaseY / 8, nWidth * m_nBaseX / 4, nHeight * m_nBaseY / 8};
}

void COrvaneAboutDlg::LayOut()
{
    // A fixed size stops resizing, and every position below assumes this size.
    setFixedSize(DialogRect(0, 0, kDialogWidth, kDialogHeight).size());

    const QRect banner = DialogRect(0, 0, kDialogWidth, kBannerHeight);
    m_pBanner->setGeometry(banner);
    // The pixmap has device pixels (the logical size times the ratio) and carries the ratio, so it
    // shows at the logical size and stays sharp on high-density screens. The solid fill shows
    // wherever the SVG draws nothing.
    const qreal dRatio = devicePixelRatioF();
    QPixmap image(banner.size() * dRatio);
    image.setDevicePixelRatio(dRatio);
    image.fill(QColor(0x1f, 0x3a, 0x66));
    // The SVG is drawn over the whole logical banner rectangle. The painter maps that rectangle to
    // device pixels because the pixmap carries the ratio.
    QSvgRenderer renderer(QStringLiteral(":/icons/about-banner.svg"));
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(banner.size())));
    // Painting ends before the pixmap is handed to the label.
    painter.end();
    m_pBanner->setPixmap(image);

    m_pProductName->setGeometry(DialogRect(48, 65, 204, 12));

    // Link boxes grow to their addresses; they start where the layout puts them.
    const auto placeLink = [this](CUrlLinkButton* pLink, const QRect& box) {
        // The width is at least the layout's box and the link's preferred width, but stops 4
        // pixels short of the dialog's right edge. For example, with x 155, dialog width 460 and a
        // hint of 320, min(max(171, 320), 460 - 155 - 4) = 301.
        const int nWidth = std::max(box.width(), pLink->sizeHint().width());
        pLink->setGeometry(box.x(), box.y(), std::min(nWidth, width() - box.x() - 4), box.height());
    };
    placeLink(m_pWebLink, DialogRect(89, 82, 98, 11));
    placeLink(m_pSupportLink, DialogRect(89, 92, 90, 12));
    placeLink(m_pSalesLink, DialogRect(89, 103, 81, 11));

    m_pNotice->setGeometry(DialogRect(3, 121, 257, 15));
    m_pOk->setGeometry(DialogRect(109, 146, 50, 14));
}

void COrvaneAboutDlg::InitDialog(const CProductConfig& config)
{
    m_pWebLink->SetUrlPrefix(QString());
    m_pWebLink->SetUrl(config.WebSite);
    m_pWebLink->setToolTip(QStringLiteral("Company website"));
    m_pSupportLink->SetUrlPrefix(QStringLiteral("mailto:"));
    m_pSupportLink->SetUrl(config.SupportEmail);
    m_pSupportLink->setToolTip(QStringLiteral("Support email address"));
    m_pSalesLink->SetUrlPrefix(QStringLiteral("mailto:"));
    m_pSalesLink->SetUrl(config.SalesEmail);
    m_pSalesLink->setToolTip(QStringLiteral("Sales email address"));
    // A link with no address is hidden instead of showing an empty button.
    for (CUrlLinkButton* pLink : {m_pWebLink, m_pSupportLink, m_pSalesLink})
        pLink->setVisible(!pLink->text().isEmpty());

    // m_fontAbout is applied to the notice and the product name only; the links and OK keep the
    // dialog's font.
    m_pNotice->setText(config.Notice);
    m_pNotice->setFont(m_fontAbout);
    m_pProductName->setText(kStrAppTitle + QLatin1Char('.'));
    m_pProductName->setFont(m_fontAbout);
    setWindowTitle(kStrMessageCaption);
    // Laid out again because the links' size hints change with their new text.
    LayOut();
}

// Returns exec's result: Accepted through OK, Rejected when the box is closed another way.
int COrvaneAboutDlg::DoModal(const CProductConfig& config)
{
    InitDialog(config);
    return exec();
}

// Reaches the dialog only for presses that no control takes, since the labels, banner and
// separator pass the mouse through. Presses of other buttons go to QDialog unchanged.
void COrvaneAboutDlg::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(pEvent);
        return;
    }
    // The window manager moves the box where it can; else the box follows the mouse.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
        pEvent->accept();
        return;
    }
    m_bDragging = true;
    // The offset from the frame's top-left to the cursor, in global coordinates, keeps the grab
    // point under the cursor. A press at (500, 300) with the frame at (400, 250) gives (100, 50),
    // and a later cursor at (600, 320) moves the box to (500, 270).
    m_ptDragOffset = pEvent->globalPosition().toPoint() - frameGeometry().topLeft();
    pEvent->accept();
}

void COrvaneAboutDlg::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Moves only while the left button is still held; any other move goes to QDialog.
    if (m_bDragging && (pEvent->buttons() & Qt::LeftButton)) {
        move(pEvent->globalPosition().toPoint() - m_ptDragOffset);
        pEvent->accept();
        return;
    }
    QDialog::mouseMoveEvent(pEvent);
}

void COrvaneAboutDlg::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Any release ends a manual drag, whichever button it was.
    m_bDragging = false;
    QDialog::mouseReleaseEvent(pEvent);
}
