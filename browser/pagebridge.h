#pragma once

#include "automation/pagechannel.h"
#include "browser/filefieldtyping.h"
#include "browser/loadstate.h"
#include "browser/pagerequests.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>

#include <cstdint>
#include <exception>
#include <vector>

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
class TPageBridge : public TPageChannel {
    Q_OBJECT

public:
    static constexpr uint32_t kWorldId = 7;
    static constexpr int kDefaultCallTimeoutMs = 15000;
    // The longest answer taken from the page, in characters of its JSON
    // text; the bridge cuts its texts so as to stay within it.
    static constexpr qsizetype kMaxAnswerChars = 16 << 20;

    explicit TPageBridge(QWebEnginePage *page, QObject *parent = nullptr);
    ~TPageBridge() override;

    QWebEnginePage *Page() const { return page_; }

    // Load state, kept by the host without a round trip.
    TLoadState &LoadState() { return loadState_; }
    int32_t ReadyState() const { return loadState_.ReadyState(); }
    bool Busy() const { return loadState_.Busy(); }
    bool HasDocument() const { return loadState_.HasDocument(); }
    const QString &DocumentId() const override { return loadState_.DocumentId(); }
    // Called by the host as it starts a navigation.
    void BeginNavigation() { loadState_.BeginNavigation(); }

    // The requests the page's scripts sent, and which ended.
    TPageRequests &Requests() { return requests_; }

    // The tool's typing into the page's file fields.
    TFileFieldTyping &FileFields() { return fileFields_; }

    QJsonObject Request(QJsonObject request) override;
    void QueueRelease(const QString &docId, int handle) override;
    int NewSerial() override { return ++lastSerial_; }
    bool Settled(int serial) const override { return settledSerial_ == serial; }

    void SetCallTimeout(int milliseconds) { callTimeoutMs_ = milliseconds; }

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

    // Handles a console message of the page; true when it was the bridge's
    // own report and must not go further.
    bool HandleConsoleMessage(const QString &message);

private:
    friend class TFileFieldTyping;

    void InstallScript();
    // One round trip as it is, without the typing's turn before it.
    QJsonObject RoundTrip(const QJsonObject &request);
    void OnDocumentChanged();
    void FlushReleases();
    void TakeReleases(QJsonObject &request);
    void RaiseKeptError();

    QPointer<QWebEnginePage> page_;
    QString token_;
    int callTimeoutMs_ = kDefaultCallTimeoutMs;
    int engineCallbackDepth_ = 0;
    std::exception_ptr keptError_;
    TLoadState loadState_;
    TFileFieldTyping fileFields_;
    TPageRequests requests_;

    // Handles of the current document whose last reference has gone.
    std::vector<int> pendingReleases_;
    bool flushScheduled_ = false;
    int lastSerial_ = 0;
    int settledSerial_ = 0;
};
