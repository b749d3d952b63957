#pragma once
// The About box: banner, product name, the vendor's three addresses as link
// buttons, the notice line and OK. It can be dragged by any point that is not a
// control.

#include "product_config.h"

#include <QDialog>
#include <QFont>
#include <QPushButton>

class QLabel;

// Shows an address and opens the prefix followed by the address when clicked
// (the browser for a web site, the mail program for "mailto:").
class CUrlLinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit CUrlLinkButton(QWidget* pParent = nullptr);

    void SetUrl(const QString& strAddress);
    void SetUrlPrefix(const QString& strPrefix);
    [[nodiscard]] QUrl GetTargetUrl() const;

private:
    QString m_strAddress;
    QString m_strPrefix;
};

class COrvaneAboutDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids, also the object names' suffixes ("AboutCtrl1027", ...).
    static constexpr int IDC_PRODUCT_NAME = 1027;
    static constexpr int IDC_LINK_WEB = 1002;
    static constexpr int IDC_LINK_SUPPORT = 1003;
    static constexpr int IDC_LINK_SALES = 1010;
    static constexpr int IDC_NOTICE = 1026;

    explicit COrvaneAboutDlg(QWidget* pParent = nullptr);

    // Fills the box from config (each time before it is shown) and shows it
    // modally.
    int DoModal(const CProductConfig& config);
    // The start step of DoModal without showing the box.
    void InitDialog(const CProductConfig& config);

    [[nodiscard]] QLabel* GetProductName() const { return m_pProductName; }
    [[nodiscard]] QLabel* GetNotice() const { return m_pNotice; }
    [[nodiscard]] CUrlLinkButton* GetWebLink() const { return m_pWebLink; }
    [[nodiscard]] CUrlLinkButton* GetSupportLink() const { return m_pSupportLink; }
    [[nodiscard]] CUrlLinkButton* GetSalesLink() const { return m_pSalesLink; }

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    // Dialog units of the box's layout, in pixels of its base font.
    [[nodiscard]] QRect DialogRect(int nX, int nY, int nWidth, int nHeight) const;
    void LayOut();

    QFont m_fontAbout;  // Arial, 15 pixels, weight 600
    QLabel* m_pBanner = nullptr;
    QLabel* m_pProductName = nullptr;
    CUrlLinkButton* m_pWebLink = nullptr;
    CUrlLinkButton* m_pSupportLink = nullptr;
    CUrlLinkButton* m_pSalesLink = nullptr;
    QLabel* m_pNotice = nullptr;
    QPushButton* m_pOk = nullptr;
    int m_nBaseX = 6;
    int m_nBaseY = 13;
    bool m_bDragging = false;
    QPoint m_ptDragOffset;
};
