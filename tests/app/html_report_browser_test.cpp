// The HTML report as a browser reads it: the page is loaded into the web engine
// and its table read back through the page, so that every cell shows exactly the
// text the list showed.

#include "html_report.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>

#include <unistd.h>

#include <optional>

namespace {

// The page's title, character set and, row by row, each cell's tag and text.
const QString kReadTableScript = QStringLiteral(R"(
JSON.stringify({
  title: document.title,
  charset: document.characterSet,
  tables: document.querySelectorAll('table').length,
  rows: Array.from(document.querySelectorAll('tr')).map(
      row => Array.from(row.cells).map(cell => cell.tagName + ':' + cell.textContent))
}))");

}  // namespace

class TestHtmlReportInBrowser : public QObject {
    Q_OBJECT
private slots:
    void browserShowsEveryCellAsItsText();
};

void TestHtmlReportInBrowser::browserShowsEveryCellAsItsText()
{
    const QString strAmpersands = QStringLiteral("Fish &amp; chips & &copy;");
    const QString strMarkup = QStringLiteral("<b>bold?</b> <script>x</script>");
    const QString strNonLatin = QStringLiteral("Привет, 世界 \U0001F4E7 Grüße");
    const CHtmlReportTable table{
        {QStringLiteral("S.No."), QStringLiteral("From"), QStringLiteral("Subject")},
        {{QStringLiteral("1"), QStringLiteral("Ann <ann@example.org>"), strAmpersands},
         {QStringLiteral("2"), QString(), strMarkup},
         {QStringLiteral("3"), QStringLiteral("\"Bo\" 'B'"), strNonLatin}}};
    const QTemporaryDir folder;
    const QString strPath = folder.filePath(QStringLiteral("report.html"));
    const CHtmlReportStatus status = WriteHtmlReport(strPath, table);
    QVERIFY2(status.Written, qPrintable(status.Reason));

    QWebEnginePage page;
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl::fromLocalFile(strPath));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
    QVERIFY2(loaded.front().front().toBool(), "the page loads");

    std::optional<QString> read;
    page.runJavaScript(kReadTableScript, [&read](const QVariant& result) { read = result.toString(); });
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 60000);
    const QJsonObject shown = QJsonDocument::fromJson(read->toUtf8()).object();

    QCOMPARE(shown.value(QStringLiteral("title")).toString(),
             QStringLiteral("Orvane EML to NSF Converter Report"));
    QCOMPARE(shown.value(QStringLiteral("charset")).toString(), QStringLiteral("UTF-16LE"));
    QCOMPARE(shown.value(QStringLiteral("tables")).toInt(), 1);
    QStringList rows;
    for (const QJsonValue& row : shown.value(QStringLiteral("rows")).toArray())
        rows << row.toVariant().toStringList().join(QLatin1Char('|'));
    // An empty cell shows a no-break space, which keeps its border.
    const QStringList expected{
        QStringLiteral("TH:S.No.|TH:From|TH:Subject"),
        QStringLiteral("TD:1|TD:Ann <ann@example.org>|TD:") + strAmpersands,
        QStringLiteral("TD:2|TD:\u00A0|TD:") + strMarkup,
        QStringLiteral("TD:3|TD:\"Bo\" 'B'|TD:") + strNonLatin,
    };
    QCOMPARE(rows, expected);
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox refuses to run as root.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    TestHtmlReportInBrowser test;
    return RunAppTest(test, argc, argv);
}
#include "html_report_browser_test.moc"
