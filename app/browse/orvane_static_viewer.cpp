#include "orvane_static_viewer.h"

#include "file_icons.h"
#include "orvane_web_browser.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kAreaInset = 6;
constexpr int kDateFromRight = 130;

struct CHeaderTextPlace {
    int X;  // from the area's left edge, or from its right edge for the date
    int Y;  // from the area's top edge
};
constexpr CHeaderTextPlace kSubjectPlace{9, 4};
constexpr CHeaderTextPlace kFromPlace{9, 23};
constexpr CHeaderTextPlace kToPlace{10, 45};
constexpr CHeaderTextPlace kDatePlace{kDateFromRight, 45};

// Client rectangles given as left, top, right and bottom edges.
QRect FromEdges(int nLeft, int nTop, int nRight, int nBottom)
{
    return QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1));
}

QColor Blend(QRgb outer, QRgb inner, int nStep, int nSteps)
{
    const auto channel = [&](int nOuter, int nInner) { return nOuter + (nInner - nOuter) * nStep / nSteps; };
    return QColor(channel(qRed(outer), qRed(inner)), channel(qGreen(outer), qGreen(inner)),
                  channel(qBlue(outer), qBlue(inner)));
}

}  // namespace

CAttachmentListCtrl::CAttachmentListCtrl(QWidget* pParent) : QListWidget(pParent)
{
    setObjectName(QStringLiteral("AttachmentList"));
    setProperty("controlId", kControlId);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::NoContextMenu);
    const int nIcon = CUseShGetFileInfo::GetIconPixelSize(CUseShGetFileInfo::EIconSize::Small);
    setIconSize(QSize(nIcon, nIcon));
}

COrvaneStaticViewer::COrvaneStaticViewer(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("Preview"));
    setAccessibleName(QStringLiteral("Preview"));
    setWindowTitle(QStringLiteral("Preview"));
    setProperty("controlId", kControlId);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_fontNormal = QApplication::font("QMessageBox");
    m_fontNormal.setWeight(QFont::Normal);
    m_fontBold = m_fontNormal;
    m_fontBold.setWeight(QFont::Bold);

    m_pAttachmentList = new CAttachmentListCtrl(this);
    m_pAttachmentList->hide();
    m_pBrowser = new COrvaneWebBrowser(this);
    PlaceChildren();
}

void COrvaneStaticViewer::ResetPreview()
{
    m_bBrowserOnly = false;
    m_strSubject.clear();
    m_strFrom.clear();
    m_strTo.clear();
    m_strDate.clear();
    m_pAttachmentList->show();
    m_pAttachmentList->clear();
    // The header layout takes effect at once, not only at the next resize.
    PlaceChildren();
    update();
}

void COrvaneStaticViewer::ShowPreviewFile(const QString& strPath)
{
    m_pBrowser->Navigate(strPath);
}

void COrvaneStaticViewer::SetHeaderTexts(const QString& strSubject, const QString& strFrom, const QString& strTo,
                                         const QString& strDate)
{
    m_strSubject = strSubject;
    m_strFrom = strFrom;
    m_strTo = strTo;
    m_strDate = strDate;
    update();
}

void COrvaneStaticViewer::AddAttachment(const QString& strName)
{
    constexpr auto eSize = CUseShGetFileInfo::EIconSize::Small;
    const int nIndex = CUseShGetFileInfo::GetFileIconIndex(strName, eSize);
    auto* pItem = new QListWidgetItem(CUseShGetFileInfo::GetSystemImageList(eSize).at(static_cast<size_t>(nIndex)),
                                      strName);
    pItem->setData(Qt::UserRole, nIndex);
    m_pAttachmentList->addItem(pItem);
}

void COrvaneStaticViewer::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    PlaceChildren();
}

void COrvaneStaticViewer::PlaceChildren()
{
    const int cx = width();
    const int cy = height();
    m_pAttachmentList->setGeometry(FromEdges(120, 75, cx - 10, 115));
    m_pBrowser->setGeometry(m_bBrowserOnly ? FromEdges(10, 10, cx - 10, cy - 10)
                                           : FromEdges(10, 125, cx - 10, cy - 20));
    m_pBrowser->update();
}

void COrvaneStaticViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Base);
    painter.fillRect(rect(), window);

    const QRect area = rect().adjusted(kAreaInset, 0, -kAreaInset, 0);
    painter.fillRect(area, window);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());

    painter.save();
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::Text));
    const auto drawText = [&](const QFont& font, int nX, int nY, const QString& strText) {
        painter.setFont(font);
        // One line, as the strip has room for: folded header text shows unfolded.
        painter.drawText(QRect(nX, area.top() + nY, area.right() - nX, QFontMetrics(font).height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, strText);
    };
    drawText(m_fontBold, area.left() + kSubjectPlace.X, kSubjectPlace.Y, m_strSubject);
    drawText(m_fontBold, area.left() + kFromPlace.X, kFromPlace.Y, m_strFrom);
    drawText(m_fontNormal, area.left() + kToPlace.X, kToPlace.Y, m_strTo);
    drawText(m_fontNormal, area.right() + 1 - kDatePlace.X, kDatePlace.Y, m_strDate);
    painter.restore();

    for (int nDepth = 0; nDepth < kBorderDepth; ++nDepth) {
        painter.setPen(Blend(kBorderOuter, kBorderInner, nDepth, kBorderDepth - 1));
        painter.drawRect(rect().adjusted(nDepth, nDepth, -nDepth - 1, -nDepth - 1));
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(kBorderDepth - 1, kBorderDepth - 1, -kBorderDepth, -kBorderDepth));
}
