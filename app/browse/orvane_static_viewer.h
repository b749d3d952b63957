#pragma once
// The "Preview" panel of the bottom pane's "File Viewer" tab: a header strip with
// the previewed message's Subject, From, To and Date/Time, a list of its
// attachments' names with the desktop's file icons, and the browser that shows the
// message itself. Until the first reset the browser fills the panel alone.

#include <QListWidget>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class COrvaneWebBrowser;
class CPreviewAttachments;
struct CPreparedPreview;
struct CPreviewRequest;
class QMenu;

// The attachment names, small icons in columns. Activating a name (double-click or
// Enter) and its context menu are handled by the panel.
class CAttachmentListCtrl : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 335;
    explicit CAttachmentListCtrl(QWidget* pParent = nullptr);
};

// Where the header strip's four texts are drawn, and the To text as it fits.
struct CHeaderStripLayout {
    QRect SubjectRect;
    QRect FromRect;
    QRect ToRect;
    QRect DateRect;
    QString ToText;  // elided when a long date leaves it less room
};

class COrvaneStaticViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 333;

    // Outer and inner colour of the shaded border, and its depth in pixels.
    static constexpr QRgb kBorderOuter = qRgb(138, 146, 166);
    static constexpr QRgb kBorderInner = qRgb(106, 112, 128);
    static constexpr int kBorderDepth = 6;

    explicit COrvaneStaticViewer(QWidget* pParent = nullptr);

    // Clears the panel for a new folder or a new preview: header layout, empty
    // header texts, the attachment list shown and emptied. The browser keeps its page.
    void ResetPreview();
    // The browser shows the page file at strPath.
    void ShowPreviewFile(const QString& strPath);
    // The header texts of a preview, then a redraw. Shown as plain text.
    void SetHeaderTexts(const QString& strSubject, const QString& strFrom, const QString& strTo,
                        const QString& strDate);
    // Appends an item with strName and the desktop's icon for it.
    void AddAttachment(const QString& strName);
    // A finished preview of the message of request: its page in the browser, the
    // row's header texts and the attachments, served from memory.
    void ShowPreparedPreview(const CPreviewRequest& request, const CPreparedPreview& prepared);
    // Lists the attachments (an item each, in order) and keeps them for opening and
    // saving until the next reset. Null lists nothing.
    void ShowAttachments(std::shared_ptr<const CPreviewAttachments> pAttachments);
    // What ShowAttachments was given since the last reset; null when nothing.
    [[nodiscard]] const std::shared_ptr<const CPreviewAttachments>& GetAttachments() const { return m_pAttachments; }
    // The context menu of the attachment at nIndex (-1: below the items): "Save As…"
    // for that item, "Save All Attachments…" while there are any. The caller owns it.
    [[nodiscard]] std::unique_ptr<QMenu> CreateAttachmentMenu(int nIndex);

    [[nodiscard]] bool IsBrowserOnly() const { return m_bBrowserOnly; }
    [[nodiscard]] const QString& GetSubject() const { return m_strSubject; }
    [[nodiscard]] const QString& GetFrom() const { return m_strFrom; }
    [[nodiscard]] const QString& GetTo() const { return m_strTo; }
    [[nodiscard]] const QString& GetDate() const { return m_strDate; }
    [[nodiscard]] CAttachmentListCtrl* GetAttachmentList() const { return m_pAttachmentList; }
    [[nodiscard]] COrvaneWebBrowser* GetBrowser() const { return m_pBrowser; }
    [[nodiscard]] CHeaderStripLayout LayOutHeaderStrip() const;
    // The strip's drawing area: the panel narrowed by 6 pixels at each side.
    [[nodiscard]] QRect HeaderArea() const;

signals:
    // The user asked for the attachment at nIndex (of GetAttachments) to be opened,
    // or saved; or for all of them to be saved.
    void attachmentOpenRequested(int nIndex);
    void attachmentSaveRequested(int nIndex);
    void allAttachmentsSaveRequested();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void PlaceChildren();
    void OnAttachmentMenuRequested(const QPoint& pos);

    QString m_strSubject;
    QString m_strFrom;
    QString m_strTo;
    QString m_strDate;
    QFont m_fontBold;
    QFont m_fontNormal;
    CAttachmentListCtrl* m_pAttachmentList = nullptr;
    COrvaneWebBrowser* m_pBrowser = nullptr;
    std::shared_ptr<const CPreviewAttachments> m_pAttachments;
    bool m_bBrowserOnly = true;
};
