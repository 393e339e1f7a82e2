#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>

class QWebEngineLoadingInfo;

// The load state of the browser's page as the tool reports it (ReadyState,
// Busy, the document shown), kept by the host from the engine's loading
// signals and the bridge script's reports, so that reading it takes no round
// trip and runs no event loop.
//
// A navigation leaves the page loading at once: a wait that follows never
// sees the previous page's complete state. The document shown stays the
// document until the navigation produces one of its own, so that a page
// being left, which still reports as it goes, ends no wait.
class TLoadState : public QObject {
    Q_OBJECT

public:
    // The browser's load states, as the tool's ReadyState reports them.
    enum TReadyState : int32_t {
        Uninitialized = 0,
        Loading = 1,
        Loaded = 2,
        Interactive = 3,
        Complete = 4,
    };

    // How long a navigation a call may have started is awaited before the
    // page is taken as staying, when neither its start nor the page's word
    // that none began has come.
    static constexpr int kExpectedNavigationMs = 2000;

    using QObject::QObject;

    int32_t ReadyState() const;
    bool Busy() const { return busy_ || ExpectingNavigation(); }
    // The id of the current document, empty when there is none.
    const QString &DocumentId() const { return docId_; }
    bool HasDocument() const { return !docId_.isEmpty(); }
    // The renderer died and no document has reported since.
    bool RendererGone() const { return rendererGone_; }

    // The host starts a navigation, or the engine accepted one the page
    // started itself.
    void BeginNavigation();
    // The engine's loading signals and renderer termination.
    void OnLoadingChanged(const QWebEngineLoadingInfo &info);
    void OnRenderProcessTerminated();

    // The bridge script reports a document's state ("loading", "interactive"
    // or "complete").
    void OnDocumentReport(const QString &doc, const QString &state);
    // The page says the navigation a call may have started did not begin.
    void OnNoNavigation(const QString &doc, int nav);

    // The address and HTTP status (0 when no answer came) of the last load
    // that ended.
    const QUrl &LastLoadUrl() const { return lastLoadUrl_; }
    int LastLoadStatus() const { return lastLoadStatus_; }

    // Navigations begun so far: a call that saw none begin while it ran
    // takes the page's word that it may have started one.
    int NavigationsBegun() const { return navigationsBegun_; }
    // Loads ended so far: a wait for the site's answer to a form sent
    // counts them.
    int LoadsEnded() const { return loadsEnded_; }
    // A call may have started navigation nav (the page's number for it):
    // the page counts as loading until it begins, the page says none did,
    // or the deadline passes.
    void ExpectNavigation(int nav);

signals:
    // The load state changed (a report, a load start or end, a crash).
    void stateChanged();
    // The document shown was replaced by another, or by none.
    void documentChanged();
    // A load ended, with the HTTP status of its answer (0: none came).
    void loadEnded(const QUrl &url, int httpStatus);

private:
    bool ExpectingNavigation() const;
    // Makes doc (empty for none) the document shown, in that state.
    void ShowDocument(const QString &doc, int32_t state);

    bool navigated_ = false;
    bool busy_ = false;
    bool rendererGone_ = false;
    // Set when a navigation starts; cleared by the first report of a new
    // document, or when the load ends without one.
    bool awaitingDocument_ = false;
    // The document shown, and its state; documents it replaced are retired.
    QString docId_;
    int32_t docState_ = Uninitialized;
    QSet<QString> retiredDocs_;
    QUrl lastLoadUrl_;
    int lastLoadStatus_ = 0;
    int navigationsBegun_ = 0;
    int loadsEnded_ = 0;
    int expectedNav_ = 0;
    QDeadlineTimer expectedUntil_;
};
