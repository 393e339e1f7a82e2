#include "browser/loadstate.h"

#include "diagnostics/logging.h"
#include "journal/journal.h"

#include <QWebEngineLoadingInfo>

namespace {

int32_t StateFromText(const QString &state)
{
    if (state == QLatin1String("complete"))
        return TLoadState::Complete;
    if (state == QLatin1String("interactive"))
        return TLoadState::Interactive;
    return TLoadState::Loading;
}

} // namespace

int32_t TLoadState::ReadyState() const
{
    if (!navigated_)
        return Uninitialized;
    if (awaitingDocument_ || ExpectingNavigation())
        return Loading;
    return docState_;
}

bool TLoadState::ExpectingNavigation() const
{
    return expectedNav_ != 0 && !expectedUntil_.hasExpired();
}

void TLoadState::ExpectNavigation(int nav)
{
    if (nav == expectedNav_)
        return;
    expectedNav_ = nav;
    if (nav != 0)
        expectedUntil_.setRemainingTime(kExpectedNavigationMs);
    emit stateChanged();
}

void TLoadState::BeginNavigation()
{
    qCDebug(lcBrowser) << "navigation begins";
    navigated_ = true;
    busy_ = true;
    ++navigationsBegun_;
    expectedNav_ = 0;
    // The document shown now stays the document until the navigation
    // produces one of its own: its late reports (an aborted page turns
    // complete as it is left) update what is shown but end no wait.
    awaitingDocument_ = true;
    emit stateChanged();
}

void TLoadState::ShowDocument(const QString &doc, int32_t state)
{
    if (doc != docId_) {
        if (!docId_.isEmpty())
            retiredDocs_.insert(docId_);
        docId_ = doc;
        emit documentChanged();
        // A new document is what the awaited navigation produced.
        awaitingDocument_ = false;
        expectedNav_ = 0;
    }
    docState_ = state;
}

void TLoadState::OnLoadingChanged(const QWebEngineLoadingInfo &info)
{
    qCDebug(lcBrowser) << "load" << info.status() << info.url().toString()
                       << (info.isErrorPage() ? "error page" : "");
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Navigations the page starts itself (a form submitted, a link
        // followed) count like the host's own.
        navigated_ = true;
        busy_ = true;
        rendererGone_ = false;
        awaitingDocument_ = true;
        ++navigationsBegun_;
        expectedNav_ = 0;
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        // The engine gives the answer's HTTP status as the code of its own
        // domain, whether the load succeeded or not.
        const bool answered = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
        QString error;
        if (!answered && info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
            error = info.errorString().isEmpty() ? QStringLiteral("stopped") : info.errorString();
        lastLoadUrl_ = info.url();
        lastLoadStatus_ = answered ? info.errorCode() : 0;
        Journal().Navigation(info.url(), lastLoadStatus_, error);
        busy_ = false;
        if (awaitingDocument_) {
            awaitingDocument_ = false;
            // A load that ends without a document of the bridge either
            // never replaced the page (stopped before it committed, a 204
            // answer, a download), which then stays as it is, or put up a
            // page the bridge does not run in (the engine's error page),
            // and then the tool has no document.
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus || info.isErrorPage())
                ShowDocument(QString(), Complete);
        } else {
            // The document's last report may say interactive when its load
            // ended on an error or was stopped.
            docState_ = Complete;
        }
        ++loadsEnded_;
        emit loadEnded(lastLoadUrl_, lastLoadStatus_);
        break;
    }
    }
    emit stateChanged();
}

void TLoadState::OnRenderProcessTerminated()
{
    // A renderer that died never answers what was asked of it, and its
    // document went with it.
    rendererGone_ = true;
    busy_ = false;
    awaitingDocument_ = false;
    expectedNav_ = 0;
    ShowDocument(QString(), Complete);
    emit stateChanged();
}

void TLoadState::OnDocumentReport(const QString &doc, const QString &state)
{
    // A document that has been replaced may still report as it goes.
    if (doc.isEmpty() || retiredDocs_.contains(doc))
        return;
    rendererGone_ = false;
    ShowDocument(doc, StateFromText(state));
    emit stateChanged();
}

void TLoadState::OnNoNavigation(const QString &doc, int nav)
{
    if (doc == docId_ && nav == expectedNav_)
        ExpectNavigation(0);
}
