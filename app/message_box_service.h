#pragma once
// The one way the program shows a message box. The main window owns one service;
// tests put in a service of their own that answers and records the boxes.

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

enum class EMessageIcon { None, Information, Question, Warning };
enum class EMessageButtons { Ok, YesNo };
enum class EMessageResult { Ok, Yes, No };

struct CMessageBoxRequest {
    QString Text;     // always shown as plain text, never as markup
    QString Caption;
    EMessageIcon Icon = EMessageIcon::Information;
    EMessageButtons Buttons = EMessageButtons::Ok;
};

class CMessageBoxService {
public:
    virtual ~CMessageBoxService();

    // Shows the box modally over pOwner (null: a box of its own, with no owner) and
    // returns the button chosen. Closing a Yes/No box without a choice answers No.
    // Called on the window's thread only.
    virtual EMessageResult Show(QWidget* pOwner, const CMessageBoxRequest& request);
    // Closes the box shown last that is still open, as if closed without a choice.
    virtual void CloseShown();

private:
    QPointer<QMessageBox> m_pShown;
};
