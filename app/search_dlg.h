#pragma once
// The Search command's dialog: the text to look for and where to look (every folder
// of the tree, or only the checked ones). OK stays greyed out while the text is
// blank; the dialog itself checks nothing else.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QRadioButton;

// What the user asked the Search command for.
struct CSearchRequest {
    QString Text;              // as typed
    bool CheckedOnly = false;  // only the checked folders, else every folder
};

class CSearchDlg : public QDialog {
    Q_OBJECT
public:
    // Starts with the choices of initial (the last search's).
    explicit CSearchDlg(const CSearchRequest& initial, QWidget* pParent = nullptr);

    // The choices as the dialog shows them now.
    [[nodiscard]] CSearchRequest GetRequest() const;

    [[nodiscard]] QLineEdit* GetTextEdit() const { return m_pTextEdit; }
    [[nodiscard]] QRadioButton* GetAllFoldersButton() const { return m_pAllFolders; }
    [[nodiscard]] QRadioButton* GetCheckedFoldersButton() const { return m_pCheckedFolders; }
    [[nodiscard]] QDialogButtonBox* GetButtons() const { return m_pButtons; }

private:
    void UpdateOk();

    QLineEdit* m_pTextEdit = nullptr;
    QRadioButton* m_pAllFolders = nullptr;
    QRadioButton* m_pCheckedFolders = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};
