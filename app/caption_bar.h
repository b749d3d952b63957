#pragma once
// The caption bar under the ribbon: one line of text, aligned left (the program's
// title, later the chosen folder and the scan's progress).

#include <QFrame>

class QLabel;

class CCaptionBar : public QFrame {
    Q_OBJECT
public:
    explicit CCaptionBar(QWidget* pParent = nullptr);

    // Shown as plain text on one line; a line too long for the bar is cut with "…"
    // at its end (the whole text is the tooltip then).
    void SetText(const QString& strText);
    [[nodiscard]] QString GetText() const { return m_strText; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void UpdateShownText();

    QLabel* m_pLabel = nullptr;
    QString m_strText;
};
