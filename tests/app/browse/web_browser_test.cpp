// The preview's browser against hostile mail: a message that names remote images,
// stylesheets, frames and a script loads nothing from outside (a loopback server
// counts every connection) and runs no script, while its own inline image shows;
// a clicked link goes nowhere. The same page in an unlocked engine reaches the
// server and runs the script, so the server and the page do what they should.

#include "../test_support.h"
#include "orvane_web_browser.h"
#include "preview_files.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <algorithm>
#include <optional>

namespace {

constexpr int kLoadTimeoutMs = 60000;
// Time given to a page's sub-resources after it has loaded.
constexpr int kSettleMs = 1500;

// A 1x1 PNG.
const char kPixelBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Counts every connection made to it and every request line it receives.
class CLoopbackServer : public QObject {
public:
    CLoopbackServer()
    {
        QObject::connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* pSocket = m_Server.nextPendingConnection()) {
                ++m_nConnections;
                QObject::connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] {
                    m_Requests.push_back(pSocket->readLine().trimmed());
                    pSocket->readAll();
                    pSocket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    pSocket->disconnectFromHost();
                });
            }
        });
        m_bListening = m_Server.listen(QHostAddress::LocalHost);
    }
    [[nodiscard]] bool HasRequestFor(const QByteArray& path) const
    {
        return std::any_of(m_Requests.begin(), m_Requests.end(),
                           [&](const QByteArray& line) { return line.split(' ').value(1) == path; });
    }
    [[nodiscard]] QString Base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_Server.serverPort());
    }

    QTcpServer m_Server;
    bool m_bListening = false;
    int m_nConnections = 0;
    QList<QByteArray> m_Requests;
};

QByteArray HostilePage(const QString& strBase)
{
    QString strHtml = QStringLiteral(
        "<html><head><title>Kept title</title>"
        "<link rel=\"stylesheet\" href=\"BASE/style.css\">"
        "<link rel=\"preconnect\" href=\"BASE\">"
        "<link rel=\"prefetch\" href=\"BASE/prefetch\">"
        "<link rel=\"icon\" href=\"BASE/favicon.ico\">"
        "<style>@import url(BASE/import.css); body { background: url(BASE/background.png); }</style>"
        "<meta http-equiv=\"refresh\" content=\"0; url=BASE/refresh\">"
        "</head><body>"
        "<img id=\"remote\" src=\"BASE/remote.png\">"
        "<img id=\"inline\" src=\"cid:pixel@example.org\">"
        "<img id=\"file\" src=\"file:///etc/hostname\">"
        "<iframe src=\"BASE/frame\"></iframe>"
        "<object data=\"BASE/object\"></object>"
        "<script>document.title = 'script ran'; document.body.setAttribute('data-ran', '1');"
        "new Image().src = 'BASE/from-script';</script>"
        "<script src=\"BASE/script.js\"></script>"
        "<p id=\"text\">Hello</p></body></html>");
    return strHtml.replace(QStringLiteral("BASE"), strBase).toUtf8();
}

QByteArray MessageOf(const QByteArray& html)
{
    return "From: a@example.org\r\nSubject: s\r\nContent-Type: multipart/related; boundary=b\r\n\r\n"
           "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           + html
           + "\r\n--b\r\nContent-Type: image/png\r\nContent-ID: <pixel@example.org>\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n"
           + QByteArray(kPixelBase64) + "\r\n--b--\r\n";
}

}  // namespace

class TestWebBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unlockedEngineReachesTheServer();
    void hostileMessageLoadsNothingAndRunsNothing();
    void clickedLinkGoesNowhere();
    void blankPageShowsEmpty();
    void startPageIsBlank();

private:
    // Shows the page file holding bytes (a message copy when strExtension is ".mht")
    // and waits until it has loaded; skips when the engine cannot start.
    void Show(const QByteArray& bytes, const QString& strExtension);
    [[nodiscard]] QVariant Evaluate(const QString& strScript);

    std::optional<QTemporaryDir> m_Folder;
    std::optional<CLoopbackServer> m_Server;
    std::unique_ptr<COrvaneWebBrowser> m_pBrowser;
};

void TestWebBrowser::initTestCase()
{
    // The engine's sandbox cannot run as root: CI sets this, a developer may not.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void TestWebBrowser::init()
{
    m_Folder.emplace();
    m_Server.emplace();
    QVERIFY(m_Server->m_bListening);
    m_pBrowser = std::make_unique<COrvaneWebBrowser>();
    m_pBrowser->resize(600, 400);
    m_pBrowser->show();
}

void TestWebBrowser::cleanup()
{
    m_pBrowser.reset();
    m_Server.reset();
    m_Folder.reset();
}

void TestWebBrowser::Show(const QByteArray& bytes, const QString& strExtension)
{
    const QString strPath = WriteWorkspaceFile(m_Folder->path(), strExtension, bytes);
    QVERIFY(!strPath.isEmpty());
    QSignalSpy loaded(m_pBrowser->page(), &QWebEnginePage::loadFinished);
    QSignalSpy crashed(m_pBrowser->page(), &QWebEnginePage::renderProcessTerminated);
    m_pBrowser->Navigate(strPath);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !crashed.isEmpty(), kLoadTimeoutMs);
    if (!crashed.isEmpty())
        QSKIP("The browser engine's render process could not run here.");
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(m_pBrowser->page()->url(), m_pBrowser->GetPageUrl());
}

QVariant TestWebBrowser::Evaluate(const QString& strScript)
{
    // The page's own scripts are off; the test's run in a world of their own.
    std::optional<QVariant> result;
    m_pBrowser->page()->runJavaScript(strScript, QWebEngineScript::ApplicationWorld,
                                      [&](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, kLoadTimeoutMs))
        return QStringLiteral("<no answer>");
    return *result;
}

void TestWebBrowser::unlockedEngineReachesTheServer()
{
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QString::fromUtf8(HostilePage(m_Server->Base())), QUrl(m_Server->Base() + QStringLiteral("/")));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_Server->m_nConnections > 0, kLoadTimeoutMs);
    // The script's own request shows it ran; its title may already be gone, since the
    // page's refresh navigates away when it is allowed to.
    QTRY_VERIFY_WITH_TIMEOUT(m_Server->HasRequestFor("/from-script"), kLoadTimeoutMs);
}

void TestWebBrowser::hostileMessageLoadsNothingAndRunsNothing()
{
    Show(MessageOf(HostilePage(m_Server->Base())), QStringLiteral(".mht"));
    QTest::qWait(kSettleMs);
    QCOMPARE(m_Server->m_nConnections, 0);
    QCOMPARE(m_Server->m_Requests, QList<QByteArray>{});
    QCOMPARE(m_pBrowser->title(), QStringLiteral("Kept title"));
    QCOMPARE(Evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("Kept title"));
    QCOMPARE(Evaluate(QStringLiteral("String(document.body.getAttribute('data-ran'))")).toString(),
             QStringLiteral("null"));
    QCOMPARE(Evaluate(QStringLiteral("document.getElementById('text').textContent")).toString(),
             QStringLiteral("Hello"));
    // The message's own image shows; the others do not.
    QCOMPARE(Evaluate(QStringLiteral("document.getElementById('inline').naturalWidth")).toInt(), 1);
    QCOMPARE(Evaluate(QStringLiteral("document.getElementById('remote').naturalWidth")).toInt(), 0);
    QCOMPARE(Evaluate(QStringLiteral("document.getElementById('file').naturalWidth")).toInt(), 0);
    // The refresh went nowhere.
    QCOMPARE(m_pBrowser->page()->url(), m_pBrowser->GetPageUrl());
}

void TestWebBrowser::clickedLinkGoesNowhere()
{
    const QByteArray html = QStringLiteral("<html><head><title>Link page</title></head><body style=\"margin:0\">"
                                           "<a id=\"away\" href=\"%1/away\" style=\"display:block;width:600px;"
                                           "height:400px\">away</a></body></html>")
                                .arg(m_Server->Base())
                                .toUtf8();
    Show(MessageOf(html), QStringLiteral(".mht"));
    const QUrl urlShown = m_pBrowser->page()->url();
    const int nRefusedBefore = m_pBrowser->GetRefusedNavigationCount();
    QWidget* pInput = m_pBrowser->focusProxy();
    QVERIFY(pInput != nullptr);

    QTest::mouseClick(pInput, Qt::LeftButton, {}, QPoint(100, 100));
    // The click reached the page, which asked to follow the link and was refused.
    QTRY_VERIFY_WITH_TIMEOUT(m_pBrowser->GetRefusedNavigationCount() > nRefusedBefore, 10000);
    QTest::mouseClick(pInput, Qt::RightButton, {}, QPoint(100, 100));
    QTest::qWait(kSettleMs);
    QCOMPARE(m_pBrowser->page()->url(), urlShown);
    QCOMPARE(m_pBrowser->title(), QStringLiteral("Link page"));
    QCOMPARE(m_Server->m_nConnections, 0);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestWebBrowser::blankPageShowsEmpty()
{
    Show(BlankPreviewPageBytes(), QStringLiteral(".html"));
    QCOMPARE(Evaluate(QStringLiteral("document.body.innerHTML")).toString(), QString());
    QCOMPARE(Evaluate(QStringLiteral("document.title")).toString(), QString());
}

void TestWebBrowser::startPageIsBlank()
{
    QSignalSpy loaded(m_pBrowser->page(), &QWebEnginePage::loadFinished);
    m_pBrowser->ShowBlankPage();
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(m_pBrowser->page()->url(), m_pBrowser->GetPageUrl());
    QCOMPARE(m_pBrowser->GetLocation(), QString());
    QCOMPARE(Evaluate(QStringLiteral("document.body.innerHTML")).toString(), QString());
}

ORVANE_APP_TEST_MAIN(TestWebBrowser)
#include "web_browser_test.moc"
