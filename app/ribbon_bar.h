#pragma once
// The command area at the top of the main window, laid out and drawn as a ribbon:
// the application button at the top left, the category tab, and under it the
// category's panels, each a labelled group of large buttons.

#include <QFrame>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QToolButton>

#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;

struct CRibbonButtonInfo {
    int Id = 0;
    QString Text;
    QString ToolTip;
    int Image = 0;  // index into the ribbon's image set (see LoadRibbonImage)
    // Keys that press the button anywhere in its window; its tooltip names them.
    QList<QKeySequence> Shortcuts;
};

// The image of a ribbon button by its index in the ribbon's image strip; a null
// icon for an index that has none.
[[nodiscard]] QIcon LoadRibbonImage(int nImage);

// The round button at the ribbon's top left; no menu is attached to it.
class CRibbonMainButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSize = 42;
    explicit CRibbonMainButton(QWidget* pParent = nullptr);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
};

class CRibbonPanel : public QFrame {
    Q_OBJECT
public:
    CRibbonPanel(const QString& strName, const QIcon& icon, QWidget* pParent = nullptr);

    // A large button (image above the text); it belongs to the panel.
    QToolButton* AddButton(const CRibbonButtonInfo& info);
    [[nodiscard]] QString GetName() const { return m_strName; }
    [[nodiscard]] const std::vector<QToolButton*>& GetButtons() const { return m_vecButtons; }

signals:
    void CommandIssued(int nId);

private:
    QString m_strName;
    QHBoxLayout* m_pButtonRow = nullptr;
    std::vector<QToolButton*> m_vecButtons;
};

class CRibbonBarCls : public QWidget {
    Q_OBJECT
public:
    explicit CRibbonBarCls(QWidget* pParent = nullptr);

    [[nodiscard]] CRibbonMainButton* GetApplicationButton() const { return m_pMainButton; }
    void SetCategoryName(const QString& strName);
    [[nodiscard]] QString GetCategoryName() const { return m_strCategory; }
    // Adds a panel at the right end of the category; the ribbon owns it.
    CRibbonPanel* AddPanel(const QString& strName, const QIcon& icon);
    [[nodiscard]] const std::vector<CRibbonPanel*>& GetPanels() const { return m_vecPanels; }
    // Null when no button has that id.
    [[nodiscard]] QToolButton* FindButton(int nId) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // A button was clicked: its command id.
    void CommandIssued(int nId);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    [[nodiscard]] QRect CategoryTabRect() const;

    CRibbonMainButton* m_pMainButton = nullptr;
    QScrollArea* m_pPanelScroll = nullptr;
    QHBoxLayout* m_pPanelRow = nullptr;
    QString m_strCategory;
    std::vector<CRibbonPanel*> m_vecPanels;
};
