#pragma once
// The main view in the centre of the window: the message list.

#include <QWidget>

class COrvaneGridCtrl;

class COrvaneTarnwickView : public QWidget {
    Q_OBJECT
public:
    explicit COrvaneTarnwickView(QWidget* pParent = nullptr);
    [[nodiscard]] COrvaneGridCtrl* GetGrid() const { return m_pGrid; }

private:
    COrvaneGridCtrl* m_pGrid = nullptr;
};
