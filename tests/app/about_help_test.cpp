// The About box's texts, links and dragging, and the product configuration that
// feeds it and Help.

#include "about_dlg.h"
#include "product_config.h"
#include "test_support.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace {

// The notice carries markup characters so that a plain-text label can be told apart from a
// rich-text one, and the two email addresses are given without a mailto: prefix.
CProductConfig SampleConfig()
{
    CProductConfig config;
    config.WebSite = QStringLiteral("https://www.vendor.example/");
    config.SupportEmail = QStringLiteral("help@vendor.example");
    config.SalesEmail = QStringLiteral("buy@vendor.example");
    config.Notice = QStringLiteral("<b>Notice</b> & more");
    return config;
}

// The button that caused the event is the left one for a press or release and none for a move;
// buttons is what stays held after it, so a release passes Qt::NoButton.
void SendMouse(QWidget* pWidget, QEvent::Type eType, const QPoint& local, Qt::MouseButtons buttons)
{
    QMouseEvent event(eType, local, pWidget->mapToGlobal(local),
                      eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

}  // namespace

class TestAboutHelp : public QObject {
    Q_OBJECT
private slots:
    void aboutBoxShowsTheProductTexts();
    void linksOpenTheirAddresses_data();
    void linksOpenTheirAddresses();
    void aboutBoxIsDraggedByItsBanner();
    void installedConfigurationNamesOurHelpPage();
};

void TestAboutHelp::aboutBoxShowsTheProductTexts()
{
    COrvaneAboutDlg box;
    box.InitDialog(SampleConfig());
    // The title and product name are fixed by the dialog; the configuration gives none of them.
    QCOMPARE(box.windowTitle(), QStringLiteral("Orvane EML to NSF Converter v2.0"));
    QCOMPARE(box.GetProductName()->text(), QStringLiteral("Orvane EML to NSF Converter."));
    // Shown as written: the notice is never read as markup.
    QCOMPARE(box.GetNotice()->text(), QStringLiteral("<b>Notice</b> & more"));
    QCOMPARE(box.GetNotice()->textFormat(), Qt::PlainText);
    for (const QLabel* pLabel : {box.GetProductName(), box.GetNotice()}) {
        QCOMPARE(pLabel->font().pixelSize(), 15);
        QCOMPARE(pLabel->font().weight(), QFont::DemiBold);
    }
    QCOMPARE(box.GetWebLink()->text(), QStringLiteral("https://www.vendor.example/"));
    QCOMPARE(box.GetWebLink()->toolTip(), QStringLiteral("Company website"));
    QCOMPARE(box.GetSupportLink()->text(), QStringLiteral("help@vendor.example"));
    QCOMPARE(box.GetSupportLink()->toolTip(), QStringLiteral("Support email address"));
    QCOMPARE(box.GetSalesLink()->text(), QStringLiteral("buy@vendor.example"));
    QCOMPARE(box.GetSalesLink()->toolTip(), QStringLiteral("Sales email address"));
    const auto* pOk = box.findChild<QPushButton*>(QStringLiteral("AboutOk"));
    QVERIFY(pOk != nullptr && pOk->isDefault());
    QCOMPARE(pOk->text(), QStringLiteral("OK"));
}

void TestAboutHelp::linksOpenTheirAddresses_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QUrl>("opened");
    // The support and sales addresses are shown bare but opened with the mailto: scheme added.
    QTest::newRow("web site") << COrvaneAboutDlg::IDC_LINK_WEB << QUrl(QStringLiteral("https://www.vendor.example/"));
    QTest::newRow("support") << COrvaneAboutDlg::IDC_LINK_SUPPORT << QUrl(QStringLiteral("mailto:help@vendor.example"));
    QTest::newRow("sales") << COrvaneAboutDlg::IDC_LINK_SALES << QUrl(QStringLiteral("mailto:buy@vendor.example"));
}

void TestAboutHelp::linksOpenTheirAddresses()
{
    QFETCH(int, link);
    QFETCH(QUrl, opened);
    CUrlRecorder urls;
    COrvaneAboutDlg box;
    box.InitDialog(SampleConfig());
    // Each link button's object name is its control id after "AboutCtrl", so each row finds its
    // own button.
    auto* pLink = box.findChild<CUrlLinkButton*>(QStringLiteral("AboutCtrl%1").arg(link));
    QVERIFY(pLink != nullptr);
    pLink->click();
    // One click opens exactly one URL, the expected one.
    QCOMPARE(urls.m_Opened, QList<QUrl>{opened});
}

void TestAboutHelp::aboutBoxIsDraggedByItsBanner()
{
    COrvaneAboutDlg box;
    box.InitDialog(SampleConfig());
    // The box is placed and then exposed first, so each drag is measured against a shown window.
    box.move(100, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint start = box.pos();
    // On the banner, and on the background beside the OK button.
    const QPoint grips[] = {QPoint(20, 20), QPoint(10, box.height() - 10)};
    QPoint expected = start;
    // Each press, move and release drags by (30, 20). The second grip starts where the first drag
    // left the box, so the expected point adds up: start + (30, 20), then start + (60, 40).
    for (const QPoint& grip : grips) {
        SendMouse(&box, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        SendMouse(&box, QEvent::MouseMove, grip + QPoint(30, 20), Qt::LeftButton);
        SendMouse(&box, QEvent::MouseButtonRelease, grip + QPoint(30, 20), Qt::NoButton);
        expected += QPoint(30, 20);
        QCOMPARE(box.pos(), expected);
    }
}

void TestAboutHelp::installedConfigurationNamesOurHelpPage()
{
    // Reads the configuration file from the resource directory given at build time.
    const CProductConfig config = CProductConfig::Load(QStringLiteral(ORVANE_RES_DIR "/orvane-eml2nsf.conf"));
    QVERIFY(!config.WebSite.isEmpty());
    // The address must be stored bare, because the links add mailto: themselves (see
    // linksOpenTheirAddresses).
    QVERIFY(!config.SupportEmail.isEmpty() && !config.SupportEmail.startsWith(QLatin1String("mailto:")));
    QVERIFY(!config.SalesEmail.isEmpty());
    QVERIFY(!config.Notice.isEmpty() && !config.Notice.contains(QLatin1Char('\n')));
    const QUrl help = config.GetHelpUrl();
    QVERIFY(help.isLocalFile());
    // The help URL must name a local file under the installed share directory, and that file must
    // exist.
    QVERIFY(help.toLocalFile().endsWith(QLatin1String("/share/orvane-eml2nsf/help/index.html")));
    QVERIFY(QFileInfo(help.toLocalFile()).isFile());
    // The page beside the program is the one the build copied from the sources.
    QCOMPARE(QFileInfo(help.toLocalFile()).size(), QFileInfo(QStringLiteral(ORVANE_RES_DIR "/help/index.html")).size());
}

ORVANE_APP_TEST_MAIN(TestAboutHelp)
#include "about_help_test.moc"
