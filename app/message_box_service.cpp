#include "message_box_service.h"

#include <QMessageBox>

#include <utility>

CMessageBoxService::~CMessageBoxService() = default;

void CMessageBoxService::CloseShown()
{
    if (m_pShown)
        m_pShown->done(QMessageBox::No);
}

EMessageResult CMessageBoxService::Show(QWidget* pOwner, const CMessageBoxRequest& request)
{
    QMessageBox box(pOwner);
    // Texts carry folder, file and message names: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.Text);
    box.setWindowTitle(request.Caption);
    switch (request.Icon) {
    case EMessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case EMessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case EMessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case EMessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    }
    if (request.Buttons == EMessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // The box shown before this one is the one to close again once this one is gone.
    const QPointer<QMessageBox> pBefore = std::exchange(m_pShown, &box);
    const int nChoice = box.exec();
    m_pShown = pBefore;
    if (request.Buttons == EMessageButtons::YesNo)
        return nChoice == QMessageBox::Yes ? EMessageResult::Yes : EMessageResult::No;
    return EMessageResult::Ok;
}
