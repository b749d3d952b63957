#pragma once
// The output options dialog the Save command shows before every conversion: a new
// database in a destination folder or an existing .nsf file, and plain-text or HTML
// bodies. OK checks the chosen path and writes the options; Cancel leaves them.

#include "output_options.h"

#include <QDialog>
#include <QString>

class CFileDialogService;
class CMessageBoxService;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The filter of the existing-database chooser. Linux names are case-sensitive, so
// it names the upper-case extension too.
inline const QString kStrNsfFileFilter = QStringLiteral(".nsf Files (*.nsf *.NSF)");
inline const QString kStrDestinationFolderTitle = QStringLiteral("Select location to select file(s).");
inline const QString kStrSelectValidFolder = QStringLiteral("Please select valid folder path.");
inline const QString kStrSelectValidPathToSave =
    QStringLiteral("Please select valid folder path to continue the saving process.");

class COrvaneSaveRecDataDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 327;
    // Control ids, also the object names' suffixes ("SaveRecDataCtrl1027", ...).
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDC_BROWSE_EXISTING_NSF = 1013;
    static constexpr int IDC_BROWSE_DESTINATION = 1014;
    static constexpr int IDC_HTML_FORMAT = 1021;
    static constexpr int IDC_TEXT_FORMAT = 1023;
    static constexpr int IDC_EXISTING_NSF = 1026;
    static constexpr int IDC_NEW_NSF = 1027;
    static constexpr int IDC_SKIP_EXISTING = 1030;
    static constexpr int IDC_EXISTING_NSF_PATH = 1051;
    static constexpr int IDC_DESTINATION_PATH = 1053;

    // OK writes options; nothing else does. options and both services must outlive
    // the dialog. Message boxes and file dialogs are owned by the dialog.
    COrvaneSaveRecDataDlg(COutputOptions& options, CFileDialogService& fileDialogs,
                          CMessageBoxService& messageBoxes, QWidget* pParent = nullptr);

    // OnInitDialog, then shows the dialog modally. QDialog::Accepted when OK stored
    // the options.
    int DoModal();
    // The proposal every opening starts from: a new database, text bodies, both
    // edits empty, every message written.
    void OnInitDialog();

    void OnNewNsf();
    void OnExistingNsf();
    void OnTextFormat();
    void OnHtmlFormat();
    // The folder chooser; a chosen folder goes into the destination edit. A cancelled
    // chooser, or a choice that names nothing, says so and leaves the edit as it was.
    void OnBrowseDestinationFolder();
    // The .nsf chooser; a chosen file goes into the existing-database edit.
    void OnBrowseExistingNsf();
    // Checks the path of the chosen mode; a path that names nothing keeps the dialog
    // open and stores nothing. Otherwise stores the options and closes with OK.
    void OnOK();

    [[nodiscard]] QRadioButton* GetNewNsfRadio() const { return m_pNewNsf; }
    [[nodiscard]] QRadioButton* GetExistingNsfRadio() const { return m_pExistingNsf; }
    [[nodiscard]] QRadioButton* GetTextFormatRadio() const { return m_pTextFormat; }
    [[nodiscard]] QRadioButton* GetHtmlFormatRadio() const { return m_pHtmlFormat; }
    [[nodiscard]] QLineEdit* GetDestinationEdit() const { return m_pDestinationPath; }
    [[nodiscard]] QLineEdit* GetExistingNsfEdit() const { return m_pExistingNsfPath; }
    [[nodiscard]] QPushButton* GetBrowseDestinationButton() const { return m_pBrowseDestination; }
    [[nodiscard]] QPushButton* GetBrowseExistingNsfButton() const { return m_pBrowseExistingNsf; }
    [[nodiscard]] QCheckBox* GetSkipExistingCheck() const { return m_pSkipExisting; }
    [[nodiscard]] QPushButton* GetOkButton() const { return m_pOk; }
    [[nodiscard]] QPushButton* GetCancelButton() const { return m_pCancel; }

private:
    void ShowMessage(const QString& strText);

    COutputOptions& m_optionsOutput;
    CFileDialogService& m_fileDialogs;
    CMessageBoxService& m_messageBoxes;
    QRadioButton* m_pNewNsf = nullptr;
    QLineEdit* m_pDestinationPath = nullptr;
    QPushButton* m_pBrowseDestination = nullptr;
    QRadioButton* m_pExistingNsf = nullptr;
    QLineEdit* m_pExistingNsfPath = nullptr;
    QPushButton* m_pBrowseExistingNsf = nullptr;
    QRadioButton* m_pTextFormat = nullptr;
    QRadioButton* m_pHtmlFormat = nullptr;
    QCheckBox* m_pSkipExisting = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
