#include "web/browser_page.h"

#include "desktop/system_log.h"
#include "web/browser.h"

#include <QMetaEnum>
#include <QWebEngineCertificateError>

std::string hostForLog(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    return host.isEmpty() ? std::string("(no host)") : host.toStdString();
}

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent, Browser &browser)
    : QWebEnginePage(profile, parent), browser_(browser)
{
    // Left unanswered, the certificate is refused; the log says so.
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError &error) {
        const char *name = QMetaEnum::fromType<QWebEngineCertificateError::Type>().valueToKey(error.type());
        writeSystemLog(LogPriority::Warning, "certificate refused: " + hostForLog(error.url()) + ": " +
                                                 (name ? name : "error") + " (" + std::to_string(error.type()) + ")");
    });
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Main frame, sub-frames and redirect steps alike, but not our own reloads and retries, which
    // repeat a navigation already reported. The navigation always goes ahead.
    if (!recovery_.takeOwnNavigation(url, type, isMainFrame))
        browser_.reportNavigation(url);
    return true;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return browser_.createPopup();
}
