#include "search_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CSearchDlg::CSearchDlg(const CSearchRequest& initial, QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("SearchDlg"));
    setWindowTitle(QStringLiteral("Search Messages"));
    auto* pLayout = new QVBoxLayout(this);

    auto* pForm = new QFormLayout;
    m_pTextEdit = new QLineEdit(initial.Text, this);
    m_pTextEdit->setObjectName(QStringLiteral("SearchText"));
    m_pTextEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    m_pTextEdit->selectAll();
    pForm->addRow(QStringLiteral("&Find:"), m_pTextEdit);
    pLayout->addLayout(pForm);
    auto* pHint = new QLabel(QStringLiteral("Looks in From, To, Subject and the body text; letter case and accents "
                                            "do not matter."),
                             this);
    pHint->setWordWrap(true);
    pLayout->addWidget(pHint);

    m_pAllFolders = new QRadioButton(QStringLiteral("&All folders"), this);
    m_pCheckedFolders = new QRadioButton(QStringLiteral("&Checked folders only"), this);
    (initial.CheckedOnly ? m_pCheckedFolders : m_pAllFolders)->setChecked(true);
    pLayout->addWidget(m_pAllFolders);
    pLayout->addWidget(m_pCheckedFolders);

    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Search"));
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pTextEdit, &QLineEdit::textChanged, this, &CSearchDlg::UpdateOk);
    UpdateOk();
}

CSearchRequest CSearchDlg::GetRequest() const
{
    return {m_pTextEdit->text(), m_pCheckedFolders->isChecked()};
}

void CSearchDlg::UpdateOk()
{
    m_pButtons->button(QDialogButtonBox::Ok)->setEnabled(!m_pTextEdit->text().trimmed().isEmpty());
}
