/*
 * Shows the preview panel: a painted header strip with subject, from, to and date, an attachment
 * list in a short band under it, and the browser below, all inside a shaded border. The panel
 * starts browser-only; ResetPreview switches to the header layout and empties texts and list, and
 * ShowPreparedPreview then fills page, header texts and attachments. PlaceChildren puts the list
 * and browser in fixed pixel rectangles on each reset and resize. paintEvent draws the strip from
 * LayOutHeaderStrip, which moves a wide date left and shortens the To text to fit. Activating a
 * list item or opening its menu emits signals carrying its row.
 */
#include "orvane_static_viewer.h"

#include "file_icons.h"
#include "orvane_web_browser.h"
#include "preview_worker.h"
#include "preview_attachments.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kAreaInset = 6;
// The date's usual left edge is this far left of the area's right edge: with area.right() at 593
// it starts at 594 - 130 = 464.
constexpr int kDateFromRight = 130;
constexpr int kDateGap = 12;  // between the To text and a date that had to move left

// Offsets of one header text inside HeaderArea.
struct CHeaderTextPlace {
    int X;  // from the area's left edge, or from its right edge for the date
    int Y;  // from the area's top edge
};
constexpr CHeaderTextPlace kSubjectPlace{9, 4};
constexpr CHeaderTextPlace kFromPlace{9, 23};
constexpr CHeaderTextPlace kToPlace{10, 45};
// Its X counts from the right, unlike the other three places.
constexpr CHeaderTextPlace kDatePlace{kDateFromRight, 45};

// Client rectangles given as left, top, right and bottom edges.
QRect FromEdges(int nLeft, int nTop, int nRight, int nBottom)
{
    // A QRect built from two points includes both corners, so right and bottom are passed here as
    // exclusive edges: FromEdges(10, 10, 110, 60) is 100 by 50.
    return QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1));
}

// Step 0 gives outer and step nSteps gives inner, each channel truncated toward zero: red 138 to
// 106 at step 2 of 5 is 138 + (-32 * 2) / 5 = 126.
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
    // With top-to-bottom flow and wrapping, names fill a column and then start the next one, which
    // suits the short band PlaceChildren gives the list.
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right-clicks become customContextMenuRequested, which the panel turns into its own menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    const int nIcon = CUseShGetFileInfo::GetIconPixelSize(CUseShGetFileInfo::EIconSize::Small);
    setIconSize(QSize(nIcon, nIcon));
}

// m_bBrowserOnly starts true, so until ResetPreview the list stays hidden and the browser takes
// the whole panel inside a 10-pixel margin.
COrvaneStaticViewer::COrvaneStaticViewer(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("Preview"));
    setAccessibleName(QStringLiteral("Preview"));
    setWindowTitle(QStringLiteral("Preview"));
    setProperty("controlId", kControlId);
    setContextMenuPolicy(Qt::NoContextMenu);

    // Both strip fonts come from the message-box font, with the weight forced so From and Subject
    // always contrast with To and Date.
    m_fontNormal = QApplication::font("QMessageBox");
    m_fontNormal.setWeight(QFont::Normal);
    m_fontBold = m_fontNormal;
    m_fontBold.setWeight(QFont::Bold);

    m_pAttachmentList = new CAttachmentListCtrl(this);
    m_pAttachmentList->hide();
    // Activated is a double-click, or Enter on the current item (a single click
    // where the desktop's style says so).
    connect(m_pAttachmentList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* pItem) { emit attachmentOpenRequested(m_pAttachmentList->row(pItem)); });
    connect(m_pAttachmentList, &QWidget::customContextMenuRequested, this,
            &COrvaneStaticViewer::OnAttachmentMenuRequested);
    m_pBrowser = new COrvaneWebBrowser(this);
    // Placed now so the browser has a geometry before the first resize event arrives.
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
    // Dropped together with the items so CreateAttachmentMenu counts zero and disables both
    // entries until new attachments come.
    m_pAttachments.reset();
    // The header layout takes effect at once, not only at the next resize.
    PlaceChildren();
    update();
}

void COrvaneStaticViewer::ShowPreviewFile(const QString& strPath)
{
    m_pBrowser->Navigate(strPath);
}

// Only a repaint is asked for: the strip's layout is worked out in each paint, so a longer date
// moves itself and trims To without other calls.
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
    // The system icon index stays with the item so its icon can be looked up again from the item
    // alone.
    pItem->setData(Qt::UserRole, nIndex);
    m_pAttachmentList->addItem(pItem);
}

// Appends to whatever the list holds, so the rows match GetItems only when the list was empty
// first, as after ResetPreview.
void COrvaneStaticViewer::ShowAttachments(std::shared_ptr<const CPreviewAttachments> pAttachments)
{
    m_pAttachments = std::move(pAttachments);
    if (!m_pAttachments)
        return;
    // One row per stored item, in order, so a row number from the list is also an index into
    // GetAttachments.
    for (const CStoredAttachment& attachment : m_pAttachments->GetItems())
        AddAttachment(QString::fromStdU16String(attachment.Name));
}

// Entries are enabled from the kept attachments: with 3 of them, nIndex -1 gives Save As off and
// Save All on, nIndex 2 both on; with none both are off.
std::unique_ptr<QMenu> COrvaneStaticViewer::CreateAttachmentMenu(int nIndex)
{
    auto pMenu = std::make_unique<QMenu>(this);
    pMenu->setObjectName(QStringLiteral("AttachmentMenu"));
    const int nCount = m_pAttachments ? static_cast<int>(m_pAttachments->GetItems().size()) : 0;
    QAction* pSave = pMenu->addAction(QStringLiteral("Save As\u2026"));
    pSave->setObjectName(QStringLiteral("SaveAttachmentAs"));
    pSave->setEnabled(nIndex >= 0 && nIndex < nCount);
    // nIndex is captured by value, so the entry saves the row the menu was opened on even if the
    // selection changes.
    connect(pSave, &QAction::triggered, this, [this, nIndex] { emit attachmentSaveRequested(nIndex); });
    QAction* pSaveAll = pMenu->addAction(QStringLiteral("Save All Attachments\u2026"));
    pSaveAll->setObjectName(QStringLiteral("SaveAllAttachments"));
    pSaveAll->setEnabled(nCount > 0);
    connect(pSaveAll, &QAction::triggered, this, [this] { emit allAttachmentsSaveRequested(); });
    return pMenu;
}

// pos is in the list viewport's coordinates; a click below the items has no item and asks for the
// menu with -1.
void COrvaneStaticViewer::OnAttachmentMenuRequested(const QPoint& pos)
{
    QListWidgetItem* pItem = m_pAttachmentList->itemAt(pos);
    if (pItem)
        m_pAttachmentList->setCurrentItem(pItem);
    const std::unique_ptr<QMenu> pMenu = CreateAttachmentMenu(pItem ? m_pAttachmentList->row(pItem) : -1);
    // exec blocks until the menu closes; the unique_ptr then deletes it at the end of this scope.
    pMenu->exec(m_pAttachmentList->viewport()->mapToGlobal(pos));
}

void COrvaneStaticViewer::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    PlaceChildren();
}

// Fixed rectangles: in a 600 by 400 panel the list covers x 120 to 589 and y 75 to 114, and the
// browser x 10 to 589 and y 125 to 379, or y 10 to 389 while browser-only.
void COrvaneStaticViewer::PlaceChildren()
{
    const int cx = width();
    const int cy = height();
    m_pAttachmentList->setGeometry(FromEdges(120, 75, cx - 10, 115));
    m_pBrowser->setGeometry(m_bBrowserOnly ? FromEdges(10, 10, cx - 10, cy - 10)
                                           : FromEdges(10, 125, cx - 10, cy - 20));
    m_pBrowser->update();
}

QRect COrvaneStaticViewer::HeaderArea() const
{
    return rect().adjusted(kAreaInset, 0, -kAreaInset, 0);
}

// Every line runs from its own left edge to the area's right edge and is one font height tall.
CHeaderStripLayout COrvaneStaticViewer::LayOutHeaderStrip() const
{
    const QRect area = HeaderArea();
    const QFontMetrics boldMetrics(m_fontBold);
    const QFontMetrics normalMetrics(m_fontNormal);
    const auto lineFrom = [&](int nX, int nY, const QFontMetrics& metrics) {
        return QRect(nX, area.top() + nY, area.right() + 1 - nX, metrics.height());
    };
    CHeaderStripLayout layout;
    layout.SubjectRect = lineFrom(area.left() + kSubjectPlace.X, kSubjectPlace.Y, boldMetrics);
    layout.FromRect = lineFrom(area.left() + kFromPlace.X, kFromPlace.Y, boldMetrics);
    // A date wider than its place would be cut at the right edge: it moves left to
    // end as far from the edge as the To text begins from the other one, and the To
    // text gives way to it.
    const int nToLeft = area.left() + kToPlace.X;
    const int nDateWidth = normalMetrics.horizontalAdvance(m_strDate);
    // A 200-pixel date gives max(130, 200 + 10) = 210 from the right, so in an area ending at 593
    // it starts at 384; an 80-pixel date keeps 130 and starts at 464.
    const int nDateFromRight = std::max(kDatePlace.X, nDateWidth + kToPlace.X);
    // Never left of where the To text begins, so a date wider than the whole row overlaps To
    // rather than passing the area's left edge.
    const int nDateLeft = std::max(nToLeft, area.right() + 1 - nDateFromRight);
    layout.DateRect = lineFrom(nDateLeft, kDatePlace.Y, normalMetrics);
    layout.ToRect = lineFrom(nToLeft, kToPlace.Y, normalMetrics);
    // With no date the To text keeps the full width; otherwise it ends 12 pixels before the date,
    // e.g. at 371 when the date starts at 384.
    if (!m_strDate.isEmpty())
        layout.ToRect.setRight(std::max(nToLeft, nDateLeft - kDateGap) - 1);
    // Only To is shortened with an ellipsis; Subject and From are just cut by the clip in
    // paintEvent.
    layout.ToText = normalMetrics.elidedText(m_strTo, Qt::ElideRight, layout.ToRect.width());
    return layout;
}

void COrvaneStaticViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Base);
    painter.fillRect(rect(), window);

    const QRect area = HeaderArea();
    painter.fillRect(area, window);
    // Light on top and left and dark on bottom and right draw the strip as a raised bevel.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());

    // Saved and restored so the clip to the strip does not cut off the border drawn after it.
    painter.save();
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::Text));
    const CHeaderStripLayout layout = LayOutHeaderStrip();
    // One line each, as the strip has room for: folded header text shows unfolded.
    constexpr int nFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    painter.setFont(m_fontBold);
    painter.drawText(layout.SubjectRect, nFlags, m_strSubject);
    painter.drawText(layout.FromRect, nFlags, m_strFrom);
    painter.setFont(m_fontNormal);
    painter.drawText(layout.ToRect, nFlags, layout.ToText);
    painter.drawText(layout.DateRect, nFlags, m_strDate);
    painter.restore();

    // Six one-pixel rings from the edge inward, blending from kBorderOuter at depth 0 to
    // kBorderInner at depth 5; each rectangle is shrunk by one more pixel because drawRect with a
    // 1-pixel pen covers one pixel past its right and bottom.
    for (int nDepth = 0; nDepth < kBorderDepth; ++nDepth) {
        painter.setPen(Blend(kBorderOuter, kBorderInner, nDepth, kBorderDepth - 1));
        painter.drawRect(rect().adjusted(nDepth, nDepth, -nDepth - 1, -nDepth - 1));
    }
    painter.setPen(Qt::black);
    // These edges are those of the depth-5 ring, so the innermost ring is drawn black over its
    // blend.
    painter.drawRect(rect().adjusted(kBorderDepth - 1, kBorderDepth - 1, -kBorderDepth, -kBorderDepth));
}

// ShowAttachments appends, so the list holds only this message's attachments when ResetPreview ran
// before this call.
void COrvaneStaticViewer::ShowPreparedPreview(const CPreviewRequest& request, const CPreparedPreview& prepared)
{
    m_pBrowser->ShowPreparedPage(prepared.PagePath, prepared.Document);
    update();
    SetHeaderTexts(request.SubjectText, request.FromText, request.ToText, request.DateText);
    ShowAttachments(prepared.Attachments);
}
