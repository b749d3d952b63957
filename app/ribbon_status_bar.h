#pragma once
// The status bar: the title pane at the left and the progress bar of Open, the
// folder scan and the conversion, placed 250 pixels in from both ends.

#include <QRect>
#include <QStatusBar>

class QLabel;
class QProgressBar;

class CRibbonStatusBarCls : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kProgressMargin = 250;

    explicit CRibbonStatusBarCls(QWidget* pParent = nullptr);

    [[nodiscard]] QProgressBar* GetProgressBar() const { return m_pProgress; }
    [[nodiscard]] QLabel* GetTitlePane() const { return m_pTitlePane; }

    // The progress bar's rectangle in a status bar nWidth pixels wide: left 250,
    // top 3, right nWidth - 250, bottom 20; empty when narrower than 500 pixels.
    [[nodiscard]] static QRect ProgressRect(int nWidth);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QLabel* m_pTitlePane = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
