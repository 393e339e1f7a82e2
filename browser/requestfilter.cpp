/*
 * Decides, for each request the engine is about to send, whether the site policy lets it leave: a
 * main-frame load is judged as a navigation, anything else as a resource. An allowed request of
 * the XHR type is announced through scriptRequestSent with its method, and a refused one is
 * blocked, logged without its query or user info, and counted. Both signals are posted as queued
 * calls to this object, so they arrive on its thread whatever thread interceptRequest runs on,
 * while NoteRefused counts at once on its caller's thread.
 */
#include "browser/requestfilter.h"

#include "diagnostics/logging.h"
#include "journal/journal.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

TRequestFilter::TRequestFilter(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

void TRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const bool navigation = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (navigation ? policy_.AllowsNavigation(url) : policy_.AllowsResource(url)) {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr) {
            const QByteArray method = info.requestMethod();
            QMetaObject::invokeMethod(
                this, [this, url, method] { emit scriptRequestSent(url, method); },
                Qt::QueuedConnection);
        }
        return;
    }
    info.block(true);
    qCDebug(lcBrowser) << "request refused:"
                       << url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    // Told from the window's thread, whichever thread the engine asks from.
    QMetaObject::invokeMethod(
        this, [this, url] { Count(url); }, Qt::QueuedConnection);
}

void TRequestFilter::NoteRefused(const QUrl &url)
{
    Count(url);
}

void TRequestFilter::Count(const QUrl &url)
{
    ++refused_;
    // The host is the journal's, once: a page that asks a thousand times
    // writes one line.
    const QString host = url.host().isEmpty() ? url.scheme() + QLatin1Char(':') : url.host();
    // Only a host's first refusal writes to the journal; later ones raise the count and emit
    // refused.
    if (!hosts_.contains(host)) {
        hosts_.insert(host);
        Journal().RefusedHost(host, url);
    }
    emit refused(url);
}

QStringList TRequestFilter::RefusedHosts() const
{
    QStringList hosts(hosts_.begin(), hosts_.end());
    std::sort(hosts.begin(), hosts.end());
    return hosts;
}
