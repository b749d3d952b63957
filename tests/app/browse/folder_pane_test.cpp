// The "Folder List" pane: the tree of a fixture folder as the Qt model shows it,
// which clicks activate a folder, check boxes and keys.

#include "file_view.h"
#include "folder_tree_model.h"
#include "main_frame.h"
#include "../test_support.h"

#include <QDir>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <optional>

namespace {

// The shown tree as text: one line per item, "name data check", indented by depth.
QStringList ShownTree(const QAbstractItemModel& model, const QModelIndex& parent = {}, int nDepth = 0)
{
    // Recurses depth first, so children follow their parent and the list reads in display order.
    // The numbers after the name are the Qt::UserRole value as an int and the check state (0
    // unchecked, 1 partly checked, 2 checked).
    QStringList lines;
    for (int nRow = 0; nRow < model.rowCount(parent); ++nRow) {
        const QModelIndex index = model.index(nRow, 0, parent);
        lines.push_back(QString(nDepth * 2, QLatin1Char(' ')) + index.data().toString() + QLatin1Char(' ')
                        + QString::number(index.data(Qt::UserRole).toInt()) + QLatin1Char(' ')
                        + QString::number(index.data(Qt::CheckStateRole).toInt()));
        lines += ShownTree(model, index, nDepth + 1);
    }
    return lines;
}

}  // namespace

// init gives each test a new window over a new temporary folder, and cleanup tears both down.
// folderActivated emissions are collected in m_Clicks, so a test can tell an activation from a
// plain selection or a check.
class TestFolderPane : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsTheFolderTree();
    void clickAreas_data();
    void clickAreas();
    void checkBoxesShowTheModelsStates();
    void keysMoveWithoutListing();
    void enterListsTheSelectedFolder();
    void accessibleToggleChecksTheFolder();
    void doubleClickDoesWhatOneClickDoes_data();
    void doubleClickDoesWhatOneClickDoes();

private:
    // The item of a folder below the root ("" the root, "Mid/Deep").
    [[nodiscard]] QModelIndex IndexOf(const QString& strBelowRoot) const;

    // Optional so that init can create a new temporary directory each time and cleanup can delete
    // it.
    std::optional<QTemporaryDir> m_Folder;
    // Records message boxes instead of showing them; m_Shown is checked empty wherever no box may
    // appear.
    CRecordingMessageBoxes m_Boxes;
    std::unique_ptr<CMainFrame> m_pFrame;
    // Lives through the whole test, so every change the model reports is checked against Qt's
    // model rules.
    std::unique_ptr<QAbstractItemModelTester> m_pModelTester;
    // Owned by the frame; valid only between init and cleanup.
    CFolderTreeCtrl* m_pTree = nullptr;
    std::vector<std::pair<EFolderTreeHit, CFolderTreeItem*>> m_Clicks;  // folderActivated
};

void TestFolderPane::init()
{
    m_Folder.emplace();
    // Reset for each test so that a box recorded earlier cannot leak into the next check.
    m_Boxes = {};
    m_Clicks.clear();
    m_pFrame = std::make_unique<CMainFrame>(m_Boxes.MakeService(), m_Folder->path());
    QVERIFY(m_pFrame->Create());
    // The window lists nothing: the pane's activations are what is checked.
    m_pFrame->SetActionHandler(EWindowAction::FolderClick, [] {});
    // Root (no message of its own) with A, B, C, an intermediate folder without
    // messages above one with, a folder without any, and a link back to the root.
    const QString strRoot = m_Folder->path() + QStringLiteral("/Mail");
    // Empty holds only a text file, so it has no message, and Loop is a symbolic link back to
    // Mail. Neither of them appears in the tree showsTheFolderTree expects.
    for (const char* pFile : {"A/a.eml", "B/b.eml", "C/c.eml", "Mid/Deep/d.eml", "Empty/note.txt"})
        QVERIFY(WriteTestFile(strRoot + QLatin1Char('/') + QLatin1String(pFile), MakeTestMessage("s", "f@x.org", "")));
    QVERIFY(QFile::link(strRoot, strRoot + QStringLiteral("/Loop")));
    // The fill, the clicks and the check boxes are checked against the model rules.
    m_pModelTester = std::make_unique<QAbstractItemModelTester>(&m_pFrame->GetFileView()->GetModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The root path is passed as the file-system encoding of its name.
    m_pFrame->GetFileView()->FillFolderTree(QFile::encodeName(strRoot).toStdString());
    m_pTree = m_pFrame->GetFileView()->GetTreeCtrl();
    // Records the hit area and the item of every activation, in order.
    connect(m_pTree, &CFolderTreeCtrl::folderActivated, this,
            [this](CFolderTreeItem* pItem, EFolderTreeHit eHit) { m_Clicks.emplace_back(eHit, pItem); });
    m_pFrame->resize(900, 700);
    m_pFrame->show();
    // The hit tests below need exposed rows that have been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
}

void TestFolderPane::cleanup()
{
    // Torn down in reverse order of creation: the tester watches a model inside the frame, and the
    // frame works over the temporary folder.
    m_pModelTester.reset();
    m_pFrame.reset();
    m_Folder.reset();
}

QModelIndex TestFolderPane::IndexOf(const QString& strBelowRoot) const
{
    // Starts at the root, the model's only top-level row, and matches one path part at a time
    // among the current item's direct children only. A part that matches nothing gives an invalid
    // index.
    QModelIndex index = m_pTree->model()->index(0, 0);
    for (const QString& strName : strBelowRoot.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QAbstractItemModel& model = *m_pTree->model();
        const QModelIndexList found = model.match(model.index(0, 0, index), Qt::DisplayRole, strName, 1,
                                                  Qt::MatchExactly);
        if (found.isEmpty())
            return {};
        index = found.front();
    }
    return index;
}

void TestFolderPane::showsTheFolderTree()
{
    // The root, Mid and Deep have no .eml of their own beyond Deep's, so in this fixture UserRole
    // is 1 exactly for Deep, A, B and C. Empty and Loop are not listed.
    const QString strRoot = m_Folder->path() + QStringLiteral("/Mail");
    // Children in descending name order, every item unchecked, the tree expanded.
    QCOMPARE(ShownTree(*m_pTree->model()), (QStringList{
                                              strRoot + QStringLiteral(" 0 0"),
                                              QStringLiteral("  Mid 0 0"),
                                              QStringLiteral("    Deep 1 0"),
                                              QStringLiteral("  C 1 0"),
                                              QStringLiteral("  B 1 0"),
                                              QStringLiteral("  A 1 0"),
                                          }));
    // The tree is expanded although nothing opened it, so the fill itself expands the tree.
    QVERIFY(m_pTree->isExpanded(IndexOf(QStringLiteral("Mid"))));
    QVERIFY(!m_pTree->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Qt's automatic tristate is off; the test of check boxes shows partial states coming from the
    // tree.
    QCOMPARE(m_pTree->model()->flags(m_pTree->model()->index(0, 0)) & Qt::ItemIsAutoTristate, Qt::ItemFlags());
}

void TestFolderPane::clickAreas_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<unsigned>("flags");  // where it hit; 0: not activated
    QTest::newRow("label") << "label" << unsigned(EFolderTreeHit::OnLabel);
    QTest::newRow("icon") << "icon" << unsigned(EFolderTreeHit::OnIcon);
    QTest::newRow("right of the label") << "right" << unsigned(EFolderTreeHit::OnRight);
    QTest::newRow("expand arrow") << "button" << unsigned(EFolderTreeHit::OnButton);
    QTest::newRow("indent") << "indent" << unsigned(EFolderTreeHit::OnIndent);
    QTest::newRow("check box") << "check" << 0u;
}

void TestFolderPane::clickAreas()
{
    QFETCH(QString, area);
    QFETCH(unsigned, flags);
    const QString strMid = QStringLiteral("Mid");
    // Deep for the indent (its grandparent's column), Mid for the rest.
    const QModelIndex index = IndexOf(area == QLatin1String("indent") ? strMid + QStringLiteral("/Deep") : strMid);
    QVERIFY(index.isValid());
    // The delegate's own rectangles give the label, icon and check box positions, so the clicks
    // follow its layout.
    auto& delegate = static_cast<CFolderTreeDelegate&>(*m_pTree->itemDelegate());
    const QStyleOptionViewItem option = m_pTree->ItemOption(index);
    QPoint pos;
    // The expand arrow sits in the indentation left of the item's rectangle, and half an
    // indentation to the left hits its middle. The viewport's far right lies past the label on the
    // same row.
    if (area == QLatin1String("label"))
        pos = delegate.TextRect(option, index).center();
    else if (area == QLatin1String("icon"))
        pos = delegate.IconRect(option, index).center();
    else if (area == QLatin1String("right"))
        pos = QPoint(m_pTree->viewport()->width() - 4, option.rect.center().y());
    else if (area == QLatin1String("button"))
        pos = QPoint(option.rect.left() - m_pTree->indentation() / 2, option.rect.center().y());
    else if (area == QLatin1String("indent"))
        pos = QPoint(2, option.rect.center().y());
    else
        pos = delegate.CheckBoxRect(option, index).center();
    // Kept so that the test can check that only the arrow changes the expansion.
    const bool bWasExpanded = m_pTree->isExpanded(index);
    CFolderTreeItem* pItem = CFolderTreeModel::ItemOf(index);

    QTest::mouseClick(m_pTree->viewport(), Qt::LeftButton, {}, pos);

    // A click on the check box checks the folder and activates nothing. Every other area activates
    // once, with its hit kind and the clicked item, and leaves the box unchecked. In every case
    // the item becomes the selection.
    if (flags == 0) {
        QVERIFY(m_Clicks.empty());
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    } else {
        QCOMPARE(m_Clicks.size(), std::size_t{1});
        QCOMPARE(unsigned(m_Clicks[0].first), flags);
        QCOMPARE(m_Clicks[0].second, pItem);
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }
    QCOMPARE(m_pTree->GetSelectedItem(), pItem);
    QCOMPARE(m_pTree->isExpanded(index), area == QLatin1String("button") ? !bWasExpanded : bWasExpanded);

    // The right button selects, but never lists.
    m_Clicks.clear();
    const QModelIndex root = m_pTree->model()->index(0, 0);
    // Right click on the root.
    QTest::mouseClick(m_pTree->viewport(), Qt::RightButton, {}, m_pTree->visualRect(root).center());
    QVERIFY(m_Clicks.empty());
    QCOMPARE(m_pTree->GetSelectedItem(), CFolderTreeModel::ItemOf(root));
}

void TestFolderPane::checkBoxesShowTheModelsStates()
{
    const QString strRoot = m_Folder->path() + QStringLiteral("/Mail");
    CFolderTree& tree = m_pFrame->GetFileView()->GetFolderTree();
    m_pTree->setCurrentIndex(IndexOf({}));
    QTest::keyClick(m_pTree, Qt::Key_Space);
    // Space on the root checks all six shown folders, the root included.
    QCOMPARE(tree.CountCheckedItems(), std::size_t{6});
    m_pTree->setCurrentIndex(IndexOf(QStringLiteral("Mid/Deep")));
    QTest::keyClick(m_pTree, Qt::Key_Space);
    // Shown states come from the tree alone: Deep off, Mid and the root partly.
    const QStringList shown = ShownTree(*m_pTree->model());
    // Space on Deep unchecks it. The root then reads partly checked, Mid and Deep read unchecked,
    // and A, B and C stay checked, while the root itself does not count as checked.
    QCOMPARE(shown[0], strRoot + QStringLiteral(" 0 1"));
    QCOMPARE(shown.mid(1), (QStringList{QStringLiteral("  Mid 0 0"), QStringLiteral("    Deep 1 0"),
                                        QStringLiteral("  C 1 2"), QStringLiteral("  B 1 2"),
                                        QStringLiteral("  A 1 2")}));
    QVERIFY(!tree.IsItemChecked(tree.GetRootItem()));
    QVERIFY(m_Clicks.empty());
}

void TestFolderPane::keysMoveWithoutListing()
{
    const QModelIndex root = m_pTree->model()->index(0, 0);
    m_pTree->setCurrentIndex(root);
    // Rows are in descending name order, so two steps down from the root land on Mid and then on
    // Deep.
    QTest::keyClick(m_pTree, Qt::Key_Down);
    QTest::keyClick(m_pTree, Qt::Key_Down);
    QCOMPARE(m_pTree->currentIndex().data().toString(), QStringLiteral("Deep"));
    QVERIFY(m_Clicks.empty());
    QTest::keyClick(m_pTree, Qt::Key_Minus, Qt::KeypadModifier);
    // Keypad minus collapses, and the check accepts either Deep's parent or Deep itself as the
    // item that closed.
    QVERIFY(!m_pTree->isExpanded(m_pTree->currentIndex().parent()) || !m_pTree->isExpanded(m_pTree->currentIndex()));
    m_pTree->setCurrentIndex(root);
    QTest::keyClick(m_pTree, Qt::Key_Minus, Qt::KeypadModifier);
    QVERIFY(!m_pTree->isExpanded(root));
    // Keypad asterisk expands the root again.
    QTest::keyClick(m_pTree, Qt::Key_Asterisk, Qt::KeypadModifier);
    QVERIFY(m_pTree->isExpanded(root));
    QVERIFY(m_Clicks.empty());
    // None of the keys brings up a message box.
    QVERIFY(m_Boxes.m_Shown.empty());
}

void TestFolderPane::enterListsTheSelectedFolder()
{
    const QModelIndex index = IndexOf(QStringLiteral("B"));
    m_pTree->setCurrentIndex(index);
    // Return activates the current folder as a click does, without touching its check box.
    QTest::keyClick(m_pTree, Qt::Key_Return);
    QCOMPARE(m_Clicks.size(), std::size_t{1});
    QCOMPARE(m_Clicks[0].second, CFolderTreeModel::ItemOf(index));
    QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void TestFolderPane::accessibleToggleChecksTheFolder()
{
    QAccessibleInterface* pTree = QAccessible::queryAccessibleInterface(m_pTree);
    QVERIFY(pTree != nullptr);
    QCOMPARE(pTree->role(), QAccessible::Tree);
    // The accessible tree lists every shown item in display order, so child 2 is Deep, after the
    // root and Mid.
    QCOMPARE(pTree->childCount(), 6);
    // Deep, below Mid: an item that is not in the tree's first level.
    QAccessibleInterface* pDeep = pTree->child(2);
    QVERIFY(pDeep != nullptr);
    QCOMPARE(pDeep->text(QAccessible::Name), QStringLiteral("Deep"));
    QCOMPARE(pDeep->role(), QAccessible::TreeItem);
    QCOMPARE(pTree->indexOfChild(pDeep), 2);
    QVERIFY(pDeep->state().checkable);
    QVERIFY(!pDeep->state().checked);
    QAccessibleActionInterface* pActions = pDeep->actionInterface();
    QVERIFY(pActions != nullptr);
    QVERIFY(pActions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    // Deep is selected before the toggle action runs.
    m_pTree->SelectItem(CFolderTreeModel::ItemOf(IndexOf(QStringLiteral("Mid/Deep"))));
    pActions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(IndexOf(QStringLiteral("Mid/Deep")).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(pDeep->state().checked);
    QVERIFY(pTree->child(1)->state().checked);  // Mid: its only folder is checked
    // The root is mixed because A, B and C are still unchecked.
    QVERIFY(pTree->child(0)->state().checkStateMixed);
    pActions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(IndexOf(QStringLiteral("Mid/Deep")).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Toggling through accessibility never activates the folder.
    QVERIFY(m_Clicks.empty());
}

void TestFolderPane::doubleClickDoesWhatOneClickDoes_data()
{
    QTest::addColumn<QString>("area");
    QTest::newRow("label") << "label";
    QTest::newRow("check box") << "check";
    QTest::newRow("expand arrow") << "button";
}

void TestFolderPane::doubleClickDoesWhatOneClickDoes()
{
    QFETCH(QString, area);
    const QModelIndex index = IndexOf(QStringLiteral("Mid"));
    auto& delegate = static_cast<CFolderTreeDelegate&>(*m_pTree->itemDelegate());
    const QStyleOptionViewItem option = m_pTree->ItemOption(index);
    QPoint pos = delegate.TextRect(option, index).center();
    if (area == QLatin1String("check"))
        pos = delegate.CheckBoxRect(option, index).center();
    else if (area == QLatin1String("button"))
        pos = QPoint(option.rect.left() - m_pTree->indentation() / 2, option.rect.center().y());
    const bool bWasExpanded = m_pTree->isExpanded(index);

    // What the window system delivers for a double click: press, release, press,
    // double click, release, the second press within the double-click time.
    static quint64 nTime = 1'000'000;
    // The counter is static, so each data row starts 10 000 ms after the previous one and a row's
    // first press cannot pair with the previous row's clicks into a double click.
    nTime += 10'000;
    // The button that caused the event is always the left one; the held buttons drop to none on
    // release.
    const auto send = [&](QEvent::Type eType, quint64 nAt) {
        const Qt::MouseButtons buttons = eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(eType, pos, m_pTree->viewport()->mapToGlobal(pos), Qt::LeftButton, buttons, {});
        event.setTimestamp(nAt);
        QApplication::sendEvent(m_pTree->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, nTime);
    send(QEvent::MouseButtonRelease, nTime + 40);
    send(QEvent::MouseButtonPress, nTime + 120);
    send(QEvent::MouseButtonDblClick, nTime + 120);
    send(QEvent::MouseButtonRelease, nTime + 160);

    // On the check box the double click leaves it checked and activates nothing; on the label or
    // the arrow it gives one activation, not two.
    QCOMPARE(m_Clicks.size(), area == QLatin1String("check") ? std::size_t{0} : std::size_t{1});
    QCOMPARE(index.data(Qt::CheckStateRole).toInt(), area == QLatin1String("check") ? int(Qt::Checked) : int(Qt::Unchecked));
    // The arrow turns once; a double click on the name opens or closes the folder.
    QCOMPARE(m_pTree->isExpanded(index), area == QLatin1String("check") ? bWasExpanded : !bWasExpanded);
    // No message box appears for any of the three areas.
    QVERIFY(m_Boxes.m_Shown.empty());
}

ORVANE_APP_TEST_MAIN(TestFolderPane)
#include "folder_pane_test.moc"
