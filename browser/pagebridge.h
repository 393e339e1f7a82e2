#pragma once

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWebEnginePage>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

class QWebEngineLoadingInfo;

// The host's side of the page bridge: it injects the bridge script into every
// new document of a page, keeps the load state the script reports, and makes
// synchronous calls into the page.
//
// A synchronous call is one runJavaScript round trip, waited for in a local
// event loop that runs no handler of the window. It ends on the first of: the
// answer, the time bound, the renderer's termination, the page's destruction
// or an application quit, and the caller learns which. The callback's state
// lives in a shared object, not on the waiting function's stack, because the
// engine may call it after the wait has given up.
class TPageBridge : public QObject {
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

    static constexpr uint32_t kWorldId = 7;
    static constexpr int kDefaultCallTimeoutMs = 15000;
    static constexpr int kKeyDeliveryWaitMs = 2000;
    // The longest answer taken from the page, in characters of its JSON
    // text; the bridge cuts its texts so as to stay within it.
    static constexpr qsizetype kMaxAnswerChars = 16 << 20;
    // How long a navigation a call may have started is awaited before the
    // page is taken as staying, when neither its start nor the page's word
    // that none began has come.
    static constexpr int kExpectedNavigationMs = 2000;

    explicit TPageBridge(QWebEnginePage *page, QObject *parent = nullptr);
    ~TPageBridge() override;

    QWebEnginePage *Page() const { return page_; }

    // Load state, kept by the host without a round trip.
    int32_t ReadyState() const;
    bool Busy() const { return busy_ || ExpectingNavigation(); }
    // The id of the current document, empty when there is none.
    const QString &DocumentId() const { return docId_; }
    bool HasDocument() const { return !docId_.isEmpty(); }

    // Called by the host as it starts a navigation, so that a wait that
    // follows never sees the previous page's complete state.
    void BeginNavigation();

    // One synchronous request; returns the bridge's envelope once its shape
    // has been checked. Raises EOleSysError when the round trip fails, EAbort
    // when the application quits meanwhile.
    QJsonObject Request(QJsonObject request);

    // Frees a handle in its document; sent with the next request, or soon.
    void QueueRelease(const QString &docId, int handle);

    void SetCallTimeout(int milliseconds) { callTimeoutMs_ = milliseconds; }

    // A number for a setfield request; Settled(serial) is true once the page
    // has reported that request's field set, even when the request itself
    // outlasted its time bound.
    int NewSerial() { return ++lastSerial_; }
    bool Settled(int serial) const { return settledSerial_ == serial; }

    // Engine callbacks run inside this guard: a synchronous call made there
    // could never be answered, so it fails at once instead. An exception
    // escaping an engine callback would abort the process, so the guard's
    // owner catches it and hands it to Keep(), and the next synchronous call
    // raises it.
    class TEngineCallbackGuard {
    public:
        explicit TEngineCallbackGuard(TPageBridge *bridge);
        ~TEngineCallbackGuard();
        TEngineCallbackGuard(const TEngineCallbackGuard &) = delete;
        TEngineCallbackGuard &operator=(const TEngineCallbackGuard &) = delete;

    private:
        QPointer<TPageBridge> bridge_;
    };
    void Keep(std::exception_ptr error);
    bool InEngineCallback() const { return engineCallbackDepth_ > 0; }

    // A key event was delivered to the page's render widget.
    void NoteKeyDelivered();

    // Keys typed into a file field make the host read a file only while the
    // host has armed that field for its own typing. ArmTyping arms the
    // element forms.Item(f).Item(i) of the current document, when it is a
    // file field, and holds the user's input back until the typing ends;
    // false when there was nothing to arm. DisarmTyping waits until the page
    // has seen the keys typed, attaches what they named and disarms; true
    // when the field then holds the file the typed path named.
    // DropTyping disarms at once, without a call (a workflow that unwinds,
    // a page that has gone).
    bool ArmTyping(int formIndex, int elementIndex);
    bool DisarmTyping();
    void DropTyping();
    bool Typing() const { return armedField_ != 0; }

    // Handles a console message of the page; true when it was the bridge's
    // own report and must not go further.
    bool HandleConsoleMessage(const QString &message);

signals:
    // The load state changed (a report, a load start or end, a crash).
    void stateChanged();

private:
    void InstallScript();
    bool ExpectingNavigation() const;
    void SetExpectedNavigation(int nav);
    // Makes doc (empty for none) the document shown, in that state.
    void ShowDocument(const QString &doc, int32_t state);
    void OnLoadingChanged(const QWebEngineLoadingInfo &info);
    void OnRenderProcessTerminated();
    QJsonObject RoundTrip(const QJsonObject &request);
    void AttachTypedFiles();
    void AwaitDeliveredKeys();
    void FlushReleases();
    void TakeReleases(QJsonObject &request);
    void RaiseKeptError();

    QPointer<QWebEnginePage> page_;
    QString token_;
    int callTimeoutMs_ = kDefaultCallTimeoutMs;
    int engineCallbackDepth_ = 0;
    std::exception_ptr keptError_;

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
    // Navigations begun so far; a call that saw none begin while it ran
    // takes the page's word that it may have started one.
    int navigationsBegun_ = 0;
    // The page's number of the navigation a call may have started (0 for
    // none), until the navigation begins, the page says none did, or the
    // deadline passes.
    int expectedNav_ = 0;
    QDeadlineTimer expectedUntil_;

    // The armed file field of the current document (0: none), and the path
    // typed into it, to be attached before the next call runs.
    int armedField_ = 0;
    std::optional<QString> typedPath_;
    // Whether the armed field holds the file of the last attach.
    bool typedFileTaken_ = false;
    // Key events delivered to the current document, and seen by it.
    int keysDelivered_ = 0;
    int keysSeen_ = 0;
    // Handles of the current document whose last reference has gone.
    std::vector<int> pendingReleases_;
    bool flushScheduled_ = false;
    int lastSerial_ = 0;
    int settledSerial_ = 0;
};
