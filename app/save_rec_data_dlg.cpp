/*
 * Builds the output options dialog by hand at fixed dialog-unit positions and drives it through
 * its handlers. Each opening, from the constructor and again from DoModal, resets the controls to
 * one fixed proposal rather than reading the caller's options. The radio handlers keep only the
 * chosen mode's edit and browse button enabled, and the browse handlers fill the edits through the
 * file-dialog service. OnOK checks the chosen path and then writes every option back through the
 * reference held since construction; messages go through the message-box service.
 */
#include "save_rec_data_dlg.h"

#include "app_texts.h"
#include "dialog_units.h"
#include "file_dialog_service.h"
#include "message_box_service.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// Example: IDC_NEW_NSF (1027) gives the object name "SaveRecDataCtrl1027".
QString ControlName(int nId)
{
    return QStringLiteral("SaveRecDataCtrl%1").arg(nId);
}

}  // namespace

COrvaneSaveRecDataDlg::COrvaneSaveRecDataDlg(COutputOptions& options, CFileDialogService& fileDialogs,
                                             CMessageBoxService& messageBoxes, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_optionsOutput(options),
      m_fileDialogs(fileDialogs),
      m_messageBoxes(messageBoxes)
{
    setObjectName(QStringLiteral("SaveRecDataDlg"));
    setWindowTitle(QStringLiteral("Select Output Type"));
    setModal(true);
    CDialogUnits units(font());
    // the radio buttons' texts must fit the widths the layout gives them
    const int nIndicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                           style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 4;
    // Each call passes a radio's text, the width in dialog units that its Rect below gives it (83,
    // 95, 120), and the pixels the indicator and its spacing take before the text; all of them run
    // before any size or Rect is taken from units.
    units.FitText(font(), QStringLiteral("Save in new NSF file:"), 83, nIndicator);
    units.FitText(font(), QStringLiteral("Save in existing NSF file:"), 95, nIndicator);
    units.FitText(font(), QStringLiteral("Save item content in text format"), 120, nIndicator);
    units.FitText(font(), QStringLiteral("Save item content in html format"), 120, nIndicator);
    // The size is fixed at 378 by 150 dialog units, turned into pixels through units for the
    // dialog's font.
    setFixedSize(units.X(378), units.Y(150));

    // The group box is only a frame drawn behind the controls, which are the
    // dialog's own children.
    auto* pGroup = new QGroupBox(QStringLiteral("Select folder path to save files"), this);
    pGroup->setObjectName(QStringLiteral("SaveRecDataGroup"));
    pGroup->setGeometry(units.Rect(10, 6, 361, 100));

    const auto makeRadio = [&](int nId, const QString& strText, QRect rect) {
        auto* pRadio = new QRadioButton(strText, this);
        pRadio->setObjectName(ControlName(nId));
        pRadio->setGeometry(rect);
        return pRadio;
    };
    const auto makeEdit = [&](int nId, QRect rect) {
        auto* pEdit = new QLineEdit(this);
        pEdit->setObjectName(ControlName(nId));
        pEdit->setGeometry(rect);
        return pEdit;
    };
    const auto makeButton = [&](int nId, const QString& strText, QRect rect) {
        auto* pButton = new QPushButton(strText, this);
        pButton->setObjectName(ControlName(nId));
        pButton->setGeometry(rect);
        // No button becomes the default merely by taking focus, so Enter in an edit still presses
        // OK, the only button made default below.
        pButton->setAutoDefault(false);
        return pButton;
    };

    m_pNewNsf = makeRadio(IDC_NEW_NSF, QStringLiteral("Save in new NSF file:"), units.Rect(18, 21, 83, 10));
    m_pDestinationPath = makeEdit(IDC_DESTINATION_PATH, units.Rect(19, 36, 323, 15));
    m_pBrowseDestination = makeButton(IDC_BROWSE_DESTINATION, QStringLiteral("..."), units.Rect(347, 34, 18, 18));
    m_pExistingNsf =
        makeRadio(IDC_EXISTING_NSF, QStringLiteral("Save in existing NSF file:"), units.Rect(18, 57, 95, 10));
    m_pExistingNsfPath = makeEdit(IDC_EXISTING_NSF_PATH, units.Rect(19, 72, 323, 15));
    m_pBrowseExistingNsf = makeButton(IDC_BROWSE_EXISTING_NSF, QStringLiteral("..."), units.Rect(347, 71, 18, 18));
    m_pTextFormat = makeRadio(IDC_TEXT_FORMAT, QStringLiteral("Save item content in text format"),
                              units.Rect(18, 92, 120, 10));
    m_pHtmlFormat = makeRadio(IDC_HTML_FORMAT, QStringLiteral("Save item content in html format"),
                              units.Rect(177, 92, 120, 10));
    // below the frame: it chooses what the run writes, not where
    m_pSkipExisting = new QCheckBox(QStringLiteral("Skip messages already in the database"), this);
    m_pSkipExisting->setObjectName(ControlName(IDC_SKIP_EXISTING));
    m_pSkipExisting->setGeometry(units.Rect(18, 110, 200, 10));
    m_pOk = makeButton(IDOK, QStringLiteral("OK"), units.Rect(125, 127, 55, 18));
    m_pOk->setDefault(true);
    m_pOk->setAutoDefault(true);
    m_pCancel = makeButton(IDCANCEL, QStringLiteral("Cancel"), units.Rect(187, 127, 55, 18));

    // Siblings of one parent would all exclude each other: the two choices are
    // separate pairs.
    auto* pModeGroup = new QButtonGroup(this);
    pModeGroup->addButton(m_pNewNsf);
    pModeGroup->addButton(m_pExistingNsf);
    auto* pFormatGroup = new QButtonGroup(this);
    pFormatGroup->addButton(m_pTextFormat);
    pFormatGroup->addButton(m_pHtmlFormat);

    // The handlers are tied to clicked, which setChecked does not emit, so OnInitDialog calls
    // OnTextFormat and OnNewNsf itself after checking the buttons.
    connect(m_pNewNsf, &QRadioButton::clicked, this, &COrvaneSaveRecDataDlg::OnNewNsf);
    connect(m_pExistingNsf, &QRadioButton::clicked, this, &COrvaneSaveRecDataDlg::OnExistingNsf);
    connect(m_pTextFormat, &QRadioButton::clicked, this, &COrvaneSaveRecDataDlg::OnTextFormat);
    connect(m_pHtmlFormat, &QRadioButton::clicked, this, &COrvaneSaveRecDataDlg::OnHtmlFormat);
    connect(m_pBrowseDestination, &QPushButton::clicked, this,
            &COrvaneSaveRecDataDlg::OnBrowseDestinationFolder);
    connect(m_pBrowseExistingNsf, &QPushButton::clicked, this, &COrvaneSaveRecDataDlg::OnBrowseExistingNsf);
    connect(m_pOk, &QPushButton::clicked, this, &COrvaneSaveRecDataDlg::OnOK);
    // Cancel only rejects: m_optionsOutput is written by OnOK alone.
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);

    OnInitDialog();
}

int COrvaneSaveRecDataDlg::DoModal()
{
    // Every opening restarts from the proposal, so text typed in an earlier, cancelled opening is
    // cleared and the caller's current options are not shown.
    OnInitDialog();
    return exec();
}

void COrvaneSaveRecDataDlg::OnInitDialog()
{
    m_pDestinationPath->clear();
    m_pExistingNsfPath->clear();
    m_pSkipExisting->setChecked(false);
    m_pTextFormat->setChecked(true);
    OnTextFormat();
    m_pNewNsf->setChecked(true);
    OnNewNsf();
    m_pDestinationPath->setFocus();
}

void COrvaneSaveRecDataDlg::OnNewNsf()
{
    // Only the chosen mode's edit and its browse button take input; OnOK reads only that edit, so
    // text left in the other is ignored.
    m_pNewNsf->setChecked(true);
    m_pDestinationPath->setEnabled(true);
    m_pBrowseDestination->setEnabled(true);
    m_pExistingNsfPath->setEnabled(false);
    m_pBrowseExistingNsf->setEnabled(false);
}

void COrvaneSaveRecDataDlg::OnExistingNsf()
{
    m_pExistingNsf->setChecked(true);
    m_pExistingNsfPath->setEnabled(true);
    m_pBrowseExistingNsf->setEnabled(true);
    m_pDestinationPath->setEnabled(false);
    m_pBrowseDestination->setEnabled(false);
}

void COrvaneSaveRecDataDlg::OnTextFormat()
{
    m_pTextFormat->setChecked(true);
}

void COrvaneSaveRecDataDlg::OnHtmlFormat()
{
    m_pHtmlFormat->setChecked(true);
}

void COrvaneSaveRecDataDlg::OnBrowseDestinationFolder()
{
    // An empty answer, as from a cancelled chooser, is no directory and does not exist, so the
    // edit stays as it was and the message is shown.
    const QString strChosen = m_fileDialogs.AskFolder(this, {kStrDestinationFolderTitle, true});
    // White space at the ends is dropped, unless the folder's name really has it.
    const QString strPath = QFileInfo(strChosen).isDir() ? strChosen : strChosen.trimmed();
    // Only a directory goes into the edit; a path that exists but is no directory leaves the edit
    // as it was and shows no message.
    if (QFileInfo(strPath).isDir())
        m_pDestinationPath->setText(strPath);
    if (!QFileInfo::exists(strPath))
        ShowMessage(kStrSelectValidFolder);
}

void COrvaneSaveRecDataDlg::OnBrowseExistingNsf()
{
    const QString strPath = m_fileDialogs.AskOpenFileName(this, {kStrNsfFileFilter, QStringLiteral("nsf")});
    // An empty answer leaves the existing-database edit as it was.
    if (!strPath.isEmpty())
        m_pExistingNsfPath->setText(strPath);
}

void COrvaneSaveRecDataDlg::OnOK()
{
    // Typed paths are taken as typed: a name may begin or end with a blank.
    COutputOptions chosen;
    if (m_pExistingNsf->isChecked()) {
        chosen.DestinationPath = m_pExistingNsfPath->text();
        chosen.UseExistingDatabase = true;
    } else {
        chosen.DestinationPath = m_pDestinationPath->text();
        chosen.UseExistingDatabase = false;
    }
    // Only existence is tested; on failure the dialog stays open, and since nothing has been
    // assigned yet, m_optionsOutput keeps its earlier value.
    if (!QFileInfo::exists(chosen.DestinationPath)) {
        ShowMessage(kStrSelectValidPathToSave);
        return;
    }
    // A new database's folder gets exactly one trailing slash: "/tmp/converted" becomes
    // "/tmp/converted/", and "/tmp/converted/" stays as it is. An existing database's file path is
    // left untouched.
    if (!chosen.UseExistingDatabase && !chosen.DestinationPath.endsWith(QLatin1Char('/')))
        chosen.DestinationPath += QLatin1Char('/');
    chosen.SaveAsHtml = m_pHtmlFormat->isChecked();
    chosen.SkipExisting = m_pSkipExisting->isChecked();
    // All four fields are replaced in one assignment, after the check has passed, so the caller
    // never holds a half-written set.
    m_optionsOutput = chosen;
    accept();
}

void COrvaneSaveRecDataDlg::ShowMessage(const QString& strText)
{
    // Every message is an information box with a single OK button, parented to the dialog.
    m_messageBoxes.Show(this, {strText, kStrMessageCaption, EMessageIcon::Information, EMessageButtons::Ok});
}
