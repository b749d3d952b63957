#pragma once
// Dialog 325, "Select Corrupted EML file": the source folder and the temp folder of
// the Open command. Both edits are read-only; their texts come from the browse
// buttons (the temp edit starts with the system temp folder). OK (id 3) checks
// both folders, stores them in the window's state and closes the dialog.

#include "dialog_units.h"

#include <QDialog>

class CFileDialogService;
class CMainFrame;
class CWindowState;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class COrvaneFileSettingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 325;
    static constexpr int kIdSourceEdit = 1000;
    static constexpr int kIdSourceBrowse = 1001;
    static constexpr int kIdTempEdit = 1004;
    static constexpr int kIdTempBrowse = 1006;
    static constexpr int kIdOk = 3;
    static constexpr int kIdCancel = 4;

    // Message boxes go through frame, folder choosers through dialogs; OK writes
    // the folders into state.
    COrvaneFileSettingDlg(CMainFrame& frame, CWindowState& state, CFileDialogService& dialogs);

    [[nodiscard]] QLineEdit* GetSourceEdit() const { return m_pSourceEdit; }
    [[nodiscard]] QLineEdit* GetTempEdit() const { return m_pTempEdit; }
    [[nodiscard]] QPushButton* GetButton(int nId) const;
    [[nodiscard]] QCheckBox* GetAllFilesCheck() const { return m_pAllFilesCheck; }
    // Its items' data are the charset labels (GetCodePageChoices).
    [[nodiscard]] QComboBox* GetCodePageCombo() const { return m_pCodePageCombo; }

    void OnBrowseSource();
    void OnBrowseTemp();
    void OnOk();

private:
    // Dialog units of the dialog's font to pixels.
    [[nodiscard]] QRect MapDialogRect(int nX, int nY, int nWidth, int nHeight) const;
    void MakeReadChoices();

    CMainFrame& m_frameMain;
    CWindowState& m_stateWindow;
    CFileDialogService& m_svcDialogs;
    CDialogUnits m_unitsDialog;
    QLineEdit* m_pSourceEdit = nullptr;
    QLineEdit* m_pTempEdit = nullptr;
    QPushButton* m_pSourceBrowse = nullptr;
    QPushButton* m_pTempBrowse = nullptr;
    QCheckBox* m_pAllFilesCheck = nullptr;
    QComboBox* m_pCodePageCombo = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
