#pragma once
// The preview's browser: a web view that shows one page file at a time. Mail is
// hostile, so the view is locked down: no scripts, no plugins, a profile that keeps
// nothing on disk, no request other than the shown page and its message's own
// parts, no navigation away from the shown page (a clicked link does nothing), no
// new windows, no downloads, no context menu, and Alt and F10 never reach it.

#include "preview_document.h"

#include <QUrl>
#include <QWebEngineView>

#include <memory>

class QWebEngineProfile;
class CPreviewPage;
class CPreviewRequestGuard;
class CPreviewSchemeHandler;

class COrvaneWebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    static constexpr int kControlId = 338;

    explicit COrvaneWebBrowser(QWidget* pParent = nullptr);
    ~COrvaneWebBrowser() override;

    // Shows the page file at strPath (see LoadPreviewDocument); the page it showed
    // before stays until then. Window's thread.
    void Navigate(const QString& strPath);
    // The same for a page file whose document was already made (off the window's
    // thread, so a large message never holds the window up).
    void ShowPreparedPage(const QString& strPath, std::shared_ptr<const CPreviewDocument> pDocument);
    // Shows an empty page, from memory. The first page a view loads starts the
    // engine's page process, which holds up the window's thread for a while; the
    // window shows a blank page at start so that wait comes before any listing.
    void ShowBlankPage();

    // The page file last navigated to; empty before the first Navigate.
    [[nodiscard]] const QString& GetLocation() const { return m_strLocation; }
    // The address of the page the view was last asked to show.
    [[nodiscard]] const QUrl& GetPageUrl() const { return m_urlPage; }
    // How many requests the view was refused since it was made.
    [[nodiscard]] int GetRefusedRequestCount() const;
    // How many navigations (links, forms, refreshes, frames) the view refused.
    [[nodiscard]] int GetRefusedNavigationCount() const;

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void ShowDocument(std::shared_ptr<const CPreviewDocument> pDocument);

    // In this order, so the page goes before its profile and the profile before
    // the handler and guard it calls.
    std::unique_ptr<CPreviewSchemeHandler> m_pSchemeHandler;
    std::unique_ptr<CPreviewRequestGuard> m_pRequestGuard;
    std::unique_ptr<QWebEngineProfile> m_pProfile;
    std::unique_ptr<CPreviewPage> m_pPage;
    QString m_strLocation;
    QUrl m_urlPage;
    quint64 m_nPageNumber = 0;
};
