#include "orvane_web_browser.h"

#include "preview_files.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// The shown page's own address, and the parts of its message.
const QByteArray kPageScheme = QByteArrayLiteral("orvane-preview");
const QByteArray kPartScheme = QByteArrayLiteral("cid");

// Schemes are known to the engine only when registered before it starts.
void PrepareEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QWebEngineUrlScheme page(kPageScheme);
        // One host for every page: all share one origin, so the engine keeps one
        // renderer for them instead of starting a process per preview.
        page.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        page.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
        // Not marked local: a page of a local scheme could not load the message's parts.
        page.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(page);
        QWebEngineUrlScheme part(kPartScheme);
        part.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        part.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(part);
        // The engine's sandbox cannot run for root and the engine refuses to start
        // without it there; the lock-down of the view still holds.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            qWarning("Running as root: the browser engine's sandbox is off.");
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
    });
}

bool IsAllowedScheme(const QString& strScheme)
{
    return strScheme == QLatin1String(kPageScheme) || strScheme == QLatin1String(kPartScheme);
}

}  // namespace

// Serves the shown page and its message's parts from memory; nothing else exists.
class CPreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    void SetPage(const QUrl& urlPage, std::shared_ptr<const CPreviewDocument> pDocument)
    {
        m_urlPage = urlPage;
        m_pDocument = std::move(pDocument);
    }

    void requestStarted(QWebEngineUrlRequestJob* pJob) override
    {
        const QUrl url = pJob->requestUrl();
        if (pJob->requestMethod() != QByteArrayLiteral("GET") || !m_pDocument) {
            pJob->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        if (url.scheme() == QLatin1String(kPageScheme)) {
            if (url != m_urlPage) {
                pJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            Reply(pJob, QByteArrayLiteral("text/html;charset=utf-8"), m_pDocument->Html);
            return;
        }
        const CPreviewPart* pPart = m_pDocument->FindPart(url.path(QUrl::FullyEncoded));
        if (pPart == nullptr) {
            pJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        Reply(pJob, pPart->ContentType, pPart->Content);
    }

private:
    static void Reply(QWebEngineUrlRequestJob* pJob, const QByteArray& type, const QByteArray& content)
    {
        // The job owns the buffer and reads it after this returns.
        auto* pBuffer = new QBuffer(pJob);
        pBuffer->setData(content);
        pBuffer->open(QIODevice::ReadOnly);
        pJob->reply(type, pBuffer);
    }

    QUrl m_urlPage;
    std::shared_ptr<const CPreviewDocument> m_pDocument;
};

// Refuses every request but those of the preview's own schemes: the web, files,
// FTP, anything a message names.
class CPreviewRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (IsAllowedScheme(info.requestUrl().scheme()))
            return;
        info.block(true);
        ++m_nRefused;
    }
    [[nodiscard]] int GetRefused() const { return m_nRefused.load(); }

private:
    std::atomic<int> m_nRefused{0};
};

// Goes only where the browser sends it: links, forms, refreshes, frames and new
// windows go nowhere.
class CPreviewPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QUrl m_urlAllowed;
    int m_nRefused = 0;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType eType, bool bIsMainFrame) override
    {
        if (bIsMainFrame && eType == NavigationTypeTyped && url == m_urlAllowed)
            return true;
        ++m_nRefused;
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // The content policy reports every refused load here; that is not news.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

COrvaneWebBrowser::COrvaneWebBrowser(QWidget* pParent) : QWebEngineView(pParent)
{
    PrepareEngine();
    setProperty("controlId", kControlId);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    installEventFilter(this);

    m_pSchemeHandler = std::make_unique<CPreviewSchemeHandler>();
    m_pRequestGuard = std::make_unique<CPreviewRequestGuard>();
    // A profile without a name keeps nothing on disk: no cache, cookies or history.
    m_pProfile = std::make_unique<QWebEngineProfile>();
    m_pProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_pProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_pProfile->setSpellCheckEnabled(false);
    m_pProfile->setUrlRequestInterceptor(m_pRequestGuard.get());
    m_pProfile->installUrlSchemeHandler(kPageScheme, m_pSchemeHandler.get());
    m_pProfile->installUrlSchemeHandler(kPartScheme, m_pSchemeHandler.get());
    connect(m_pProfile.get(), &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* pDownload) { pDownload->cancel(); });

    QWebEngineSettings* pSettings = m_pProfile->settings();
    const std::pair<QWebEngineSettings::WebAttribute, bool> attributes[] = {
        {QWebEngineSettings::JavascriptEnabled, false},
        {QWebEngineSettings::JavascriptCanOpenWindows, false},
        {QWebEngineSettings::JavascriptCanAccessClipboard, false},
        {QWebEngineSettings::JavascriptCanPaste, false},
        {QWebEngineSettings::PluginsEnabled, false},
        {QWebEngineSettings::PdfViewerEnabled, false},
        {QWebEngineSettings::LocalStorageEnabled, false},
        {QWebEngineSettings::LocalContentCanAccessRemoteUrls, false},
        {QWebEngineSettings::LocalContentCanAccessFileUrls, false},
        {QWebEngineSettings::AllowRunningInsecureContent, false},
        {QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false},
        {QWebEngineSettings::DnsPrefetchEnabled, false},
        {QWebEngineSettings::HyperlinkAuditingEnabled, false},
        {QWebEngineSettings::NavigateOnDropEnabled, false},
        {QWebEngineSettings::FullScreenSupportEnabled, false},
        {QWebEngineSettings::ScreenCaptureEnabled, false},
        {QWebEngineSettings::WebGLEnabled, false},
        {QWebEngineSettings::Accelerated2dCanvasEnabled, false},
        {QWebEngineSettings::AutoLoadIconsForPage, false},
        {QWebEngineSettings::ErrorPageEnabled, false},
        {QWebEngineSettings::AutoLoadImages, true},
    };
    for (const auto& [eAttribute, bOn] : attributes)
        pSettings->setAttribute(eAttribute, bOn);
    pSettings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    m_pPage = std::make_unique<CPreviewPage>(m_pProfile.get());
    setPage(m_pPage.get());
}

COrvaneWebBrowser::~COrvaneWebBrowser()
{
    // The page belongs to the profile and must go first; it unbinds itself from
    // the view as it goes.
    m_pPage.reset();
}

void COrvaneWebBrowser::Navigate(const QString& strPath)
{
    m_strLocation = strPath;
    ShowDocument(std::make_shared<const CPreviewDocument>(LoadPreviewDocument(strPath)));
}

void COrvaneWebBrowser::ShowPreparedPage(const QString& strPath, std::shared_ptr<const CPreviewDocument> pDocument)
{
    m_strLocation = strPath;
    ShowDocument(std::move(pDocument));
}

void COrvaneWebBrowser::ShowBlankPage()
{
    m_strLocation.clear();
    ShowDocument(std::make_shared<const CPreviewDocument>(BuildHtmlDocument(BlankPreviewPageBytes())));
}

void COrvaneWebBrowser::ShowDocument(std::shared_ptr<const CPreviewDocument> pDocument)
{
    m_urlPage = QUrl(QString::fromLatin1(kPageScheme) + QStringLiteral("://message/") + QString::number(++m_nPageNumber));
    m_pSchemeHandler->SetPage(m_urlPage, std::move(pDocument));
    m_pPage->m_urlAllowed = m_urlPage;
    m_pPage->load(m_urlPage);
}

int COrvaneWebBrowser::GetRefusedRequestCount() const
{
    return m_pRequestGuard->GetRefused();
}

int COrvaneWebBrowser::GetRefusedNavigationCount() const
{
    return m_pPage->m_nRefused;
}

bool COrvaneWebBrowser::event(QEvent* pEvent)
{
    // The engine draws and takes input through inner widgets it adds later; each
    // gets the same filter as the view.
    if (pEvent->type() == QEvent::ChildAdded || pEvent->type() == QEvent::ChildPolished) {
        QObject* pChild = static_cast<QChildEvent*>(pEvent)->child();
        if (pChild != nullptr && pChild->isWidgetType())
            pChild->installEventFilter(this);
    }
    return QWebEngineView::event(pEvent);
}

bool COrvaneWebBrowser::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(pEvent)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (pKey->key() == Qt::Key_F10 || pKey->key() == Qt::Key_Alt
            || pKey->modifiers().testFlag(Qt::AltModifier))
            return true;
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(pWatched, pEvent);
}

void COrvaneWebBrowser::contextMenuEvent(QContextMenuEvent* pEvent)
{
    pEvent->accept();
}
