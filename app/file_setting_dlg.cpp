/*
 * Builds the Open command's settings dialog at fixed positions in dialog units and fills it from
 * CWindowState: the source and temp folders, the message-file rule and the charset label for text
 * without one. The browse buttons ask the file dialog service for a folder and put it in the
 * read-only edits. OK checks both folders and writes the settings back into the state before
 * accepting; every message box goes through the main frame.
 */
#include "file_setting_dlg.h"

#include "code_page_choices.h"
#include "file_dialog_service.h"
#include "main_frame.h"
#include "window_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kStrSelectValidFolder = QStringLiteral("Please select valid folder path.");

QLineEdit* MakeFolderEdit(QWidget* pParent, int nId)
{
    auto* pEdit = new QLineEdit(pParent);
    // The name is "Edit" and the control id, e.g. "Edit1000" for the source edit; read-only, so
    // only the browse buttons change its text.
    pEdit->setObjectName(QStringLiteral("Edit%1").arg(nId));
    pEdit->setReadOnly(true);
    return pEdit;
}

QPushButton* MakeButton(QWidget* pParent, int nId, const QString& strText)
{
    auto* pButton = new QPushButton(strText, pParent);
    pButton->setObjectName(QStringLiteral("Button%1").arg(nId));
    // Without auto-default, a focused browse button does not become the default, so Enter keeps
    // going to OK, the one default button.
    pButton->setAutoDefault(false);
    return pButton;
}

}  // namespace

COrvaneFileSettingDlg::COrvaneFileSettingDlg(CMainFrame& frame, CWindowState& state, CFileDialogService& dialogs)
    : QDialog(&frame), m_frameMain(frame), m_stateWindow(state), m_svcDialogs(dialogs), m_unitsDialog(font())
{
    // the labels' column is 65 units wide, whatever the font's widths
    m_unitsDialog.FitText(font(), QStringLiteral("Select temp path:"), 64, 2);
    // FitText only ever widens the unit, so after both calls both labels fit: with a base of 6,
    // X(60) is 90 pixels; a label needing 95 plus the 2-pixel margin raises the base to 7, giving
    // 105. This must come before any geometry below, which is all mapped through these units.
    m_unitsDialog.FitText(font(), QStringLiteral("Select EML File:"), 60, 2);
    setObjectName(QStringLiteral("FileSettingDlg"));
    setWindowTitle(QStringLiteral("Select Corrupted EML file"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* pGroup = new QGroupBox(QStringLiteral("Select required files:"), this);
    pGroup->setGeometry(MapDialogRect(5, 6, 350, 54));
    auto* pSourceLabel = new QLabel(QStringLiteral("Select EML File:"), this);
    pSourceLabel->setGeometry(MapDialogRect(10, 21, 60, 8));
    m_pSourceEdit = MakeFolderEdit(this, kIdSourceEdit);
    m_pSourceEdit->setGeometry(MapDialogRect(75, 18, 242, 15));
    m_pSourceBrowse = MakeButton(this, kIdSourceBrowse, QStringLiteral("..."));
    m_pSourceBrowse->setGeometry(MapDialogRect(321, 17, 25, 16));
    auto* pTempLabel = new QLabel(QStringLiteral("Select temp path:"), this);
    pTempLabel->setGeometry(MapDialogRect(10, 40, 64, 8));
    m_pTempEdit = MakeFolderEdit(this, kIdTempEdit);
    m_pTempEdit->setGeometry(MapDialogRect(75, 38, 242, 14));
    m_pTempBrowse = MakeButton(this, kIdTempBrowse, QStringLiteral("..."));
    m_pTempBrowse->setGeometry(MapDialogRect(321, 38, 25, 16));
    MakeReadChoices();
    m_pOk = MakeButton(this, kIdOk, QStringLiteral("OK"));
    m_pOk->setDefault(true);
    m_pOk->setGeometry(MapDialogRect(126, 102, 55, 16));
    m_pCancel = MakeButton(this, kIdCancel, QStringLiteral("Cancel"));
    m_pCancel->setGeometry(MapDialogRect(186, 102, 55, 16));
    // The fixed size comes from the same units, so the whole dialog grows with the widened unit
    // and the font.
    setFixedSize(MapDialogRect(0, 0, 361, 123).size());

    // The last folders while they still exist; else the system temp folder, with its
    // trailing separator as the platform gives it.
    const QString strTemp = state.GetTempFolderPath();
    m_pTempEdit->setText(!strTemp.isEmpty() && QFileInfo(strTemp).isDir()
                             ? strTemp
                             : QDir::toNativeSeparators(QDir::tempPath() + QLatin1Char('/')));
    const QString strSource = state.GetSourceFolderPath();
    // A source folder that no longer exists leaves the edit empty, and OK refuses until one is
    // chosen.
    if (!strSource.isEmpty() && QFileInfo::exists(strSource))
        m_pSourceEdit->setText(strSource);

    connect(m_pSourceBrowse, &QPushButton::clicked, this, &COrvaneFileSettingDlg::OnBrowseSource);
    connect(m_pTempBrowse, &QPushButton::clicked, this, &COrvaneFileSettingDlg::OnBrowseTemp);
    connect(m_pOk, &QPushButton::clicked, this, &COrvaneFileSettingDlg::OnOk);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COrvaneFileSettingDlg::MakeReadChoices()
{
    m_pAllFilesCheck = new QCheckBox(QStringLiteral("Take every file that reads as a message (not only .eml)"), this);
    m_pAllFilesCheck->setObjectName(QStringLiteral("AllFilesCheck"));
    m_pAllFilesCheck->setGeometry(MapDialogRect(10, 64, 340, 12));
    // Checked only for AnyMessage; OK writes EmlName whenever the box is unchecked.
    m_pAllFilesCheck->setChecked(m_stateWindow.GetMessageFileRule() == EMessageFileRule::AnyMessage);
    auto* pLabel = new QLabel(QStringLiteral("Text without a charset:"), this);
    pLabel->setGeometry(MapDialogRect(10, 83, 85, 8));
    m_pCodePageCombo = new QComboBox(this);
    m_pCodePageCombo->setObjectName(QStringLiteral("CodePageCombo"));
    m_pCodePageCombo->setGeometry(MapDialogRect(100, 80, 217, 14));
    pLabel->setBuddy(m_pCodePageCombo);
    for (const CCodePageChoice& choice : GetCodePageChoices())
        m_pCodePageCombo->addItem(choice.Caption, choice.Label);
    const QString strChosen = m_stateWindow.GetAnsiCodePage();
    // findData matches the stored label against the items' data, so an empty stored label selects
    // the environment's item.
    int nIndex = m_pCodePageCombo->findData(strChosen);
    if (nIndex < 0) {
        // a label chosen some other way stays what it is
        m_pCodePageCombo->addItem(strChosen, strChosen);
        // E.g. with five offered choices the added item gets index 5, and the label itself serves
        // as its caption.
        nIndex = m_pCodePageCombo->count() - 1;
    }
    m_pCodePageCombo->setCurrentIndex(nIndex);
}

QRect COrvaneFileSettingDlg::MapDialogRect(int nX, int nY, int nWidth, int nHeight) const
{
    return m_unitsDialog.Rect(nX, nY, nWidth, nHeight);
}

QPushButton* COrvaneFileSettingDlg::GetButton(int nId) const
{
    // The edits have ids too but are not buttons: their ids, like any other, give null.
    switch (nId) {
    case kIdSourceBrowse: return m_pSourceBrowse;
    case kIdTempBrowse: return m_pTempBrowse;
    case kIdOk: return m_pOk;
    case kIdCancel: return m_pCancel;
    default: return nullptr;
    }
}

void COrvaneFileSettingDlg::OnBrowseSource()
{
    // The path is kept as chosen: on this platform blanks at its ends can be part
    // of a folder's name.
    const QString strPath = m_svcDialogs.AskFolder(this, {QStringLiteral("Select folder to search eml file(s)"), false});
    // Cancelling gives an empty path and so also ends in the message below.
    if (!strPath.isEmpty() && QFileInfo::exists(strPath)) {
        m_pSourceEdit->setText(strPath);
        return;
    }
    m_frameMain.ShowMessageBox(kStrSelectValidFolder);
}

void COrvaneFileSettingDlg::OnBrowseTemp()
{
    // Unlike the source chooser, this one offers to make a new folder.
    const QString strPath = m_svcDialogs.AskFolder(this, {QStringLiteral("Select location to select eml file(s)."), true});
    if (!strPath.isEmpty() && QFileInfo(strPath).isDir()) {
        m_pTempEdit->setText(strPath);
        return;
    }
    m_frameMain.ShowMessageBox(kStrSelectValidFolder);
}

void COrvaneFileSettingDlg::OnOk()
{
    const QString strSource = m_pSourceEdit->text();
    // Checked again on OK because a folder chosen earlier may have gone since.
    if (strSource.isEmpty() || !QFileInfo::exists(strSource)) {
        m_frameMain.ShowMessageBox(QStringLiteral("Please select valid folder path to continue the conversion process."));
        return;
    }
    // The source is stored here, before the temp folder is checked, so it stays stored even when
    // the temp check below refuses.
    m_stateWindow.SetSourceFolderPath(strSource);
    const QString strTemp = m_pTempEdit->text();
    if (strTemp.isEmpty() || !QFileInfo::exists(strTemp)) {
        m_frameMain.ShowMessageBox(QStringLiteral(
            "Please select valid temporary folder path to create temporary files during conversion process."));
        return;
    }
    // The texts are compared as they are, so the same folder written differently counts as a
    // change.
    if (strTemp != m_stateWindow.GetTempFolderPath()) {
        // The workspace under the old temp folder would be found by nothing again:
        // its copies of previewed mail go now, not never.
        m_stateWindow.ClearWorkspace();
        // The workspace is cleared before the path changes, while the state still holds the old
        // folder.
        m_stateWindow.SetTempFolderPath(strTemp);
    }
    m_stateWindow.SetMessageFileRule(m_pAllFilesCheck->isChecked() ? EMessageFileRule::AnyMessage
                                                                   : EMessageFileRule::EmlName);
    // The chosen item's label, empty for the environment's code page.
    m_stateWindow.SetAnsiCodePage(m_pCodePageCombo->currentData().toString());
    accept();
}
