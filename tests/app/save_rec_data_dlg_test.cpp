// The output options dialog: its proposal at every opening, the radio pairs and
// what they enable, the browse buttons, the OK checks with their message, and the
// options it stores (or leaves alone).

#include "app_texts.h"
#include "save_rec_data_dlg.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

// What the options hold before the dialog runs, so that a stored value is told
// apart from one left alone.
const COutputOptions kBefore{QStringLiteral("/earlier/run/"), true, true};

}  // namespace

// Each test function, and each data row, gets a fresh dialog built by init over a new temporary
// folder, fresh recording fakes and options reset to kBefore, so nothing a test clicks or stores
// reaches the next one.
class TestSaveRecDataDlg : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts from the same folder, fakes and options.
    void init();
    // Called after every test function or row, even one whose check failed and returned early.
    void cleanup();

    void controlsAndTexts();
    void eachOpeningProposesNewDatabaseWithTextBodies();
    // Each data function feeds the test function of the same name, one row at a time, read back by
    // QFETCH.
    void radioPairs_data();
    void radioPairs();
    void okChecksAndStores_data();
    void okChecksAndStores();
    void okKeepsNonLatinFolderNames();
    void browseDestinationFolder_data();
    void browseDestinationFolder();
    void browseExistingNsf();
    void nsfFilterListsBothCases_data();
    void nsfFilterListsBothCases();

private:
    // Needs m_Folder to hold a directory, which init sees to; cleanup empties it again.
    [[nodiscard]] QString InFolder(const QString& strName) const { return m_Folder->filePath(strName); }
    // Joins the text of every message box shown, in order, with '|', so one expected text matches
    // only when exactly that one box was shown, and an empty string means none was.
    [[nodiscard]] QString ShownTexts() const;

    // Kept in an optional so that init can make a new directory and cleanup can remove it for each
    // test.
    std::optional<QTemporaryDir> m_Folder;
    CRecordingMessageBoxes m_Boxes;
    CAnsweringFileDialogs m_Dialogs;
    // The dialog keeps references to both services and to m_Options; they are declared before
    // m_pDlg, so they are destroyed after it.
    std::unique_ptr<CMessageBoxService> m_pBoxService;
    std::unique_ptr<CFileDialogService> m_pDialogService;
    COutputOptions m_Options;
    std::unique_ptr<COrvaneSaveRecDataDlg> m_pDlg;
};

void TestSaveRecDataDlg::init()
{
    // A new folder for each test; cleanup removed the previous one.
    m_Folder.emplace();
    QVERIFY(QDir(m_Folder->path()).mkdir(QStringLiteral("out")));
    // A second folder whose name ends in a blank, so that "out" and "out " are two existing
    // folders.
    QVERIFY(QDir(m_Folder->path()).mkdir(QStringLiteral("out ")));
    QFile database(InFolder(QStringLiteral("db.nsf")));
    // Opening the file for writing creates it empty; the QFile closes it when it goes out of
    // scope.
    QVERIFY(database.open(QIODevice::WriteOnly));
    // Clears the boxes and answers recorded by the previous test before the services are made from
    // them.
    m_Boxes = {};
    m_Dialogs = {};
    m_pBoxService = m_Boxes.MakeService();
    m_pDialogService = m_Dialogs.MakeService();
    m_Options = kBefore;
    // Built last, because the dialog is given the options and both services by reference.
    m_pDlg = std::make_unique<COrvaneSaveRecDataDlg>(m_Options, *m_pDialogService, *m_pBoxService);
}

void TestSaveRecDataDlg::cleanup()
{
    // The dialog goes first, while the options and services it refers to are still alive.
    m_pDlg.reset();
    m_Folder.reset();
}

QString TestSaveRecDataDlg::ShownTexts() const
{
    QStringList texts;
    for (const CShownMessageBox& shown : m_Boxes.m_Shown)
        texts << shown.request.Text;
    return texts.join(QLatin1Char('|'));
}

void TestSaveRecDataDlg::controlsAndTexts()
{
    const struct {
        int nId;
        const char* pText;
    } kButtons[] = {
        {COrvaneSaveRecDataDlg::IDC_NEW_NSF, "Save in new NSF file:"},
        {COrvaneSaveRecDataDlg::IDC_EXISTING_NSF, "Save in existing NSF file:"},
        {COrvaneSaveRecDataDlg::IDC_TEXT_FORMAT, "Save item content in text format"},
        {COrvaneSaveRecDataDlg::IDC_HTML_FORMAT, "Save item content in html format"},
        {COrvaneSaveRecDataDlg::IDC_BROWSE_DESTINATION, "..."},
        {COrvaneSaveRecDataDlg::IDC_BROWSE_EXISTING_NSF, "..."},
        {COrvaneSaveRecDataDlg::IDOK, "OK"},
        {COrvaneSaveRecDataDlg::IDCANCEL, "Cancel"},
    };
    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    // Shown so that layout has given every control its geometry before the positions are checked.
    dlg.show();
    const QRect inside = dlg.rect();
    for (const auto& button : kButtons) {
        const auto* pButton =
            dlg.findChild<QAbstractButton*>(QStringLiteral("SaveRecDataCtrl%1").arg(button.nId));
        QVERIFY2(pButton, qPrintable(QString::number(button.nId)));
        QCOMPARE(pButton->text(), QString::fromUtf8(button.pText));
        // Every button must lie wholly inside the dialog.
        QVERIFY(inside.contains(pButton->geometry()));
    }
    for (const QLineEdit* pEdit : {dlg.GetDestinationEdit(), dlg.GetExistingNsfEdit()})
        QVERIFY(inside.contains(pEdit->geometry()));
    // Each browse button sits right of its edit, on its line.
    QVERIFY(dlg.GetBrowseDestinationButton()->x() > dlg.GetDestinationEdit()->geometry().right());
    // The band is the full width of the dialog at the edit's height, so the button must share the
    // edit's row.
    QVERIFY(dlg.GetBrowseExistingNsfButton()->geometry().intersects(
        QRect(0, dlg.GetExistingNsfEdit()->y(), inside.width(), dlg.GetExistingNsfEdit()->height())));
    // The default button is the one that Enter presses.
    QVERIFY(dlg.GetOkButton()->isDefault());
}

void TestSaveRecDataDlg::eachOpeningProposesNewDatabaseWithTextBodies()
{
    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Select Output Type"));
    int nOpening = 0;
    // One flag for each of the two openings below, set by onOpen through nOpening.
    bool bProposalSeen[2] = {false, false};
    // Each opening: check the proposal, then change everything and close.
    const auto onOpen = [&] {
        // The proposal is new NSF, text bodies, both edits empty, only the destination edit
        // enabled, and skip unchecked, whatever the last opening stored.
        bProposalSeen[nOpening] = dlg.GetNewNsfRadio()->isChecked() && !dlg.GetExistingNsfRadio()->isChecked()
                                  && dlg.GetTextFormatRadio()->isChecked()
                                  && !dlg.GetHtmlFormatRadio()->isChecked()
                                  && dlg.GetDestinationEdit()->text().isEmpty()
                                  && dlg.GetExistingNsfEdit()->text().isEmpty()
                                  && dlg.GetDestinationEdit()->isEnabled()
                                  && !dlg.GetExistingNsfEdit()->isEnabled()
                                  && !dlg.GetSkipExistingCheck()->isChecked();
        dlg.GetDestinationEdit()->setText(InFolder(QStringLiteral("out")));
        dlg.GetExistingNsfRadio()->click();
        dlg.GetExistingNsfEdit()->setText(InFolder(QStringLiteral("db.nsf")));
        dlg.GetHtmlFormatRadio()->click();
        dlg.GetSkipExistingCheck()->click();
        ++nOpening;
        // The first opening ends with OK, the second with Cancel.
        (nOpening == 1 ? dlg.GetOkButton() : dlg.GetCancelButton())->click();
    };

    // The zero timer queues onOpen, so it runs inside DoModal's event loop once the dialog is
    // open, and the click it ends with closes the dialog.
    QTimer::singleShot(0, &dlg, onOpen);
    QCOMPARE(dlg.DoModal(), int(QDialog::Accepted));
    // The first opening ended with OK: the existing file, existing mode, html and skip are all
    // stored.
    QCOMPARE(m_Options, (COutputOptions{InFolder(QStringLiteral("db.nsf")), true, true, true}));
    // Reset so that the check after the Cancel opening shows that Cancel stored nothing.
    m_Options = kBefore;
    QTimer::singleShot(0, &dlg, onOpen);
    QCOMPARE(dlg.DoModal(), int(QDialog::Rejected));

    QVERIFY2(bProposalSeen[0], "first opening");
    QVERIFY2(bProposalSeen[1], "an opening after a stored choice");
    QCOMPARE(m_Options, kBefore);
    // Neither the OK nor the Cancel path shows a message box.
    QVERIFY(m_Boxes.m_Shown.empty());
}

void TestSaveRecDataDlg::radioPairs_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("bExisting");
    QTest::addColumn<bool>("bHtml");

    // With no clicks the dialog keeps its proposal: new NSF and text.
    QTest::newRow("none") << QStringList{} << false << false;
    QTest::newRow("existing") << QStringList{"existing"} << true << false;
    QTest::newRow("existing_then_new") << QStringList{"existing", "new"} << false << false;
    QTest::newRow("new_twice") << QStringList{"new", "new"} << false << false;
    QTest::newRow("html") << QStringList{"html"} << false << true;
    QTest::newRow("html_then_text") << QStringList{"html", "text"} << false << false;
    // A format click leaves the mode alone, and the other way round.
    QTest::newRow("existing_html") << QStringList{"existing", "html"} << true << true;
    QTest::newRow("html_existing_text") << QStringList{"html", "existing", "text"} << true << false;
}

void TestSaveRecDataDlg::radioPairs()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, bExisting);
    QFETCH(bool, bHtml);

    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    dlg.show();
    for (const QString& strClick : clicks) {
        // Any name other than new, existing or text selects the html radio.
        QRadioButton* pRadio = strClick == QLatin1String("new")        ? dlg.GetNewNsfRadio()
                               : strClick == QLatin1String("existing") ? dlg.GetExistingNsfRadio()
                               : strClick == QLatin1String("text")     ? dlg.GetTextFormatRadio()
                                                                       : dlg.GetHtmlFormatRadio();
        // click() emits the same signals as a user's click, so the enabling that follows a mode
        // change is exercised.
        pRadio->click();
    }

    QCOMPARE(dlg.GetExistingNsfRadio()->isChecked(), bExisting);
    QCOMPARE(dlg.GetNewNsfRadio()->isChecked(), !bExisting);
    QCOMPARE(dlg.GetHtmlFormatRadio()->isChecked(), bHtml);
    QCOMPARE(dlg.GetTextFormatRadio()->isChecked(), !bHtml);
    // Only the edit and browse button of the checked mode are enabled: exactly one of each pair.
    QCOMPARE(dlg.GetExistingNsfEdit()->isEnabled(), bExisting);
    QCOMPARE(dlg.GetBrowseExistingNsfButton()->isEnabled(), bExisting);
    QCOMPARE(dlg.GetDestinationEdit()->isEnabled(), !bExisting);
    QCOMPARE(dlg.GetBrowseDestinationButton()->isEnabled(), !bExisting);
}

void TestSaveRecDataDlg::okChecksAndStores_data()
{
    // Paths are relative to the test's folder, which holds the folders "out" and
    // "out " and the file "db.nsf"; "@" stands for the folder itself.
    QTest::addColumn<bool>("bExisting");
    QTest::addColumn<bool>("bHtml");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: refused with the message

    // A folder is stored with one closing '/' added: "@/out" becomes "@/out/".
    QTest::newRow("new_folder") << false << false << "@/out" << "@/out/";
    QTest::newRow("new_folder_closing_separator_kept_single") << false << true << "@/out/" << "@/out/";
    QTest::newRow("new_folder_trailing_blank_is_its_name") << false << false << "@/out " << "@/out /";
    // With the leading blank the path names no existing folder, so OK is refused.
    QTest::newRow("new_leading_blank_not_trimmed") << false << false << " @/out" << "";
    QTest::newRow("new_missing_folder") << false << false << "@/missing" << "";
    QTest::newRow("new_empty") << false << false << "" << "";
    // Anything that exists passes here; the run refuses what is not a folder.
    QTest::newRow("new_names_a_file") << false << false << "@/db.nsf" << "@/db.nsf/";
    // In existing mode the file is stored as typed, with no separator added.
    QTest::newRow("existing_file") << true << false << "@/db.nsf" << "@/db.nsf";
    QTest::newRow("existing_file_html") << true << true << "@/db.nsf" << "@/db.nsf";
    QTest::newRow("existing_folder_taken_as_typed") << true << false << "@/out/" << "@/out/";
    QTest::newRow("existing_missing_file") << true << false << "@/missing.nsf" << "";
    QTest::newRow("existing_empty") << true << false << "" << "";
}

void TestSaveRecDataDlg::okChecksAndStores()
{
    QFETCH(bool, bExisting);
    QFETCH(bool, bHtml);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Only '@' is replaced, so an empty "stored" stays empty and still means a refusal.
    typed.replace(QLatin1Char('@'), m_Folder->path());
    stored.replace(QLatin1Char('@'), m_Folder->path());

    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    dlg.show();
    // The edit of the other mode holds something that would pass, and is ignored.
    dlg.GetDestinationEdit()->setText(bExisting ? m_Folder->path() : QString());
    dlg.GetExistingNsfEdit()->setText(bExisting ? QString() : InFolder(QStringLiteral("db.nsf")));
    (bExisting ? dlg.GetExistingNsfRadio() : dlg.GetNewNsfRadio())->click();
    (bHtml ? dlg.GetHtmlFormatRadio() : dlg.GetTextFormatRadio())->click();
    (bExisting ? dlg.GetExistingNsfEdit() : dlg.GetDestinationEdit())->setText(typed);
    // A real mouse press and release on OK, as a user would give it.
    QTest::mouseClick(dlg.GetOkButton(), Qt::LeftButton);

    if (stored.isEmpty()) {
        // Since ShownTexts joins every box, this also proves exactly one box was shown, so index 0
        // below exists.
        QCOMPARE(ShownTexts(), kStrSelectValidPathToSave);
        QCOMPARE(m_Boxes.m_Shown[0].request.Caption, kStrMessageCaption);
        QCOMPARE(m_Boxes.m_Shown[0].request.Icon, EMessageIcon::Information);
        QVERIFY2(dlg.isVisible(), "the dialog stays open");
        // A refused OK stores nothing.
        QCOMPARE(m_Options, kBefore);
        return;
    }
    QCOMPARE(ShownTexts(), QString());
    QVERIFY(!dlg.isVisible());
    // Accepted by OK, the dialog is hidden.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(m_Options, (COutputOptions{stored, bExisting, bHtml}));
}

void TestSaveRecDataDlg::okKeepsNonLatinFolderNames()
{
    // Cyrillic, CJK and an emoji outside the Basic Multilingual Plane, which takes a surrogate
    // pair in a QString.
    const QString strFolder = InFolder(QStringLiteral("Почта 郵便 \U0001F4E7"));
    QVERIFY(QDir().mkdir(strFolder));
    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    dlg.show();
    dlg.GetDestinationEdit()->setText(strFolder);
    dlg.GetOkButton()->click();

    // Stored unchanged, with only the closing '/' added.
    QCOMPARE(m_Options.DestinationPath, strFolder + QLatin1Char('/'));
    // The core finds the same folder by the native form of the path.
    QVERIFY(std::filesystem::is_directory(NativeDestinationPath(m_Options)));
    // Decoding the native bytes gives back the stored path exactly, so no character was lost on
    // the way.
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(NativeDestinationPath(m_Options))),
             m_Options.DestinationPath);
}

void TestSaveRecDataDlg::browseDestinationFolder_data()
{
    // "@" stands for the test's folder.
    QTest::addColumn<QString>("answer");  // the chooser's answer; empty: cancelled
    QTest::addColumn<QString>("edit");    // the edit afterwards; it held "before"
    QTest::addColumn<QString>("message");

    QTest::newRow("folder") << "@/out" << "@/out" << "";
    // Blanks and tabs around the chooser's answer are removed: "  @/out\t" becomes "@/out".
    QTest::newRow("blanks_around_removed") << "  @/out\t" << "@/out" << "";
    QTest::newRow("folder_ending_in_blank_kept") << "@/out " << "@/out " << "";
    // A cancelled chooser leaves the edit alone and shows the message.
    QTest::newRow("cancelled") << "" << "before" << kStrSelectValidFolder;
    QTest::newRow("missing") << "@/missing" << "before" << kStrSelectValidFolder;
    // A file leaves the edit alone, yet no message is shown.
    QTest::newRow("a_file_is_no_folder") << "@/db.nsf" << "before" << "";
}

void TestSaveRecDataDlg::browseDestinationFolder()
{
    QFETCH(QString, answer);
    QFETCH(QString, edit);
    QFETCH(QString, message);
    answer.replace(QLatin1Char('@'), m_Folder->path());
    edit.replace(QLatin1Char('@'), m_Folder->path());

    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    dlg.show();
    // "before" shows whether the browse changed the edit.
    dlg.GetDestinationEdit()->setText(QStringLiteral("before"));
    m_Dialogs.m_strAnswer = answer;
    QTest::mouseClick(dlg.GetBrowseDestinationButton(), Qt::LeftButton);

    // One click asks for a folder exactly once, with this title and with new folders allowed.
    QCOMPARE(m_Dialogs.m_FoldersAsked.size(), size_t(1));
    QCOMPARE(m_Dialogs.m_FoldersAsked[0].Title, kStrDestinationFolderTitle);
    QVERIFY(m_Dialogs.m_FoldersAsked[0].AllowNewFolder);
    QCOMPARE(dlg.GetDestinationEdit()->text(), edit);
    QCOMPARE(ShownTexts(), message);
    // Browsing only fills the edit; the options change only on OK.
    QCOMPARE(m_Options, kBefore);
    QVERIFY(dlg.isVisible());
}

void TestSaveRecDataDlg::browseExistingNsf()
{
    COrvaneSaveRecDataDlg& dlg = *m_pDlg;
    dlg.show();
    // Existing mode first, since the browse button of that mode is otherwise disabled and would
    // ignore the click.
    dlg.GetExistingNsfRadio()->click();
    dlg.GetExistingNsfEdit()->setText(QStringLiteral("before"));

    // An empty answer stands for a cancelled chooser: the edit keeps "before".
    m_Dialogs.m_strAnswer.clear();
    QTest::mouseClick(dlg.GetBrowseExistingNsfButton(), Qt::LeftButton);
    QCOMPARE(dlg.GetExistingNsfEdit()->text(), QStringLiteral("before"));

    m_Dialogs.m_strAnswer = InFolder(QStringLiteral("db.nsf"));
    QTest::mouseClick(dlg.GetBrowseExistingNsfButton(), Qt::LeftButton);
    QCOMPARE(dlg.GetExistingNsfEdit()->text(), InFolder(QStringLiteral("db.nsf")));

    // Both clicks asked, and the first request already carried the NSF filter and the "nsf"
    // default suffix.
    QCOMPARE(m_Dialogs.m_OpenAsked.size(), std::size_t{2});
    QCOMPARE(m_Dialogs.m_OpenAsked[0].Filter, kStrNsfFileFilter);
    QCOMPARE(m_Dialogs.m_OpenAsked[0].DefaultSuffix, QStringLiteral("nsf"));
    // Neither the cancelled nor the chosen answer shows a message, unlike a cancelled folder
    // chooser.
    QCOMPARE(ShownTexts(), QString());
    QCOMPARE(m_Options, kBefore);
}

void TestSaveRecDataDlg::nsfFilterListsBothCases_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("bListed");

    QTest::newRow("lower") << "mail.nsf" << true;
    QTest::newRow("upper") << "MAIL.NSF" << true;
    QTest::newRow("other_extension") << "mail.ntf" << false;
    // A name that only contains ".nsf" before another extension is not listed.
    QTest::newRow("nsf_inside_name") << "mail.nsf.bak" << false;
}

void TestSaveRecDataDlg::nsfFilterListsBothCases()
{
    QFETCH(QString, fileName);
    QFETCH(bool, bListed);
    // Only the start of the filter is fixed, so further patterns, such as the upper-case one, may
    // follow it inside the parentheses.
    QVERIFY(kStrNsfFileFilter.startsWith(QLatin1String(".nsf Files (*.nsf")));
    QCOMPARE(FilterListsFile(kStrNsfFileFilter, fileName), bListed);
}

ORVANE_APP_TEST_MAIN(TestSaveRecDataDlg)
#include "save_rec_data_dlg_test.moc"
