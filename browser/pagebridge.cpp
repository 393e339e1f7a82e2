/*
 * Injects the bridge script, with a random token, into each new main-frame document, and makes
 * synchronous calls into the page. Console messages that begin with the token are the script's
 * reports, and they go to the load state, the request list or the settled serial. Request runs its
 * checks, lets the file-field typing attach what was typed, and then RoundTrip waits in a local
 * loop for one runJavaScript answer. It validates that answer and takes from it the navigation the
 * call may have started. Released handles travel with the next call, or else with a zero-delay
 * flush.
 */
#include "browser/pagebridge.h"

#include "automation/errors.h"
#include "automation/olestatus.h"
#include "diagnostics/logging.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "waits/waitaccount.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

namespace {

const QString kScriptName = QStringLiteral("nvk-bridge");

// Four 32-bit values from the system generator, in unpadded hex, between "nvk:" and ":", so the
// length varies. HandleConsoleMessage takes only messages that begin with this bridge's token.
QString MakeToken()
{
    QString token = QStringLiteral("nvk:");
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate(), 16);
    return token + QLatin1Char(':');
}

// The script comes from the application's resources, and without it the process stops with qFatal.
QString BridgeSource()
{
    QFile file(QStringLiteral(":/nvk/browser/bridge.js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the page bridge script is missing from the resources");
    return QString::fromUtf8(file.readAll());
}

// Every value crosses into the page through this one encoder: JSON, which is
// also a JavaScript expression.
QString ToScript(const QJsonObject &value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

QString RequestScript(const QJsonObject &request)
{
    // The request object becomes a literal argument of nvkBridge.request.
    return QStringLiteral("nvkBridge.request(%1)").arg(ToScript(request));
}

// Logs the status text and throws EOleSysError carrying both the text and the status.
[[noreturn]] void RaiseStatus(HRESULT status)
{
    qCDebug(lcBrowser) << "call fails:" << QString::fromStdString(ole::StatusText(status));
    throw EOleSysError(ole::StatusText(status), status);
}

// What a pending call knows; shared with the engine's callback, which may
// run after the waiting function has returned.
struct TPendingCall {
    // Set only by the engine's callback; the shared_ptr keeps it alive after RoundTrip has
    // returned.
    bool answered = false;
    QVariant value;
    // RoundTrip clears this before returning, and QPointer also nulls it when the loop is
    // destroyed, so a late callback quits nothing.
    QPointer<QEventLoop> loop;
};

} // namespace

// Counts nesting, so a callback inside a callback still counts; if the bridge is destroyed
// meanwhile, the QPointer makes the destructor do nothing.
TPageBridge::TEngineCallbackGuard::TEngineCallbackGuard(TPageBridge *bridge) : bridge_(bridge)
{
    if (bridge_)
        ++bridge_->engineCallbackDepth_;
}

TPageBridge::TEngineCallbackGuard::~TEngineCallbackGuard()
{
    if (bridge_)
        --bridge_->engineCallbackDepth_;
}

TPageBridge::TPageBridge(QWebEnginePage *page, QObject *parent)
    : TPageChannel(parent), page_(page), token_(MakeToken()), fileFields_(*this)
{
    InstallScript();
    // The engine's signals are engine callbacks: they run inside the guard,
    // and nothing they raise may leave them.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        TEngineCallbackGuard guard(this);
        try {
            loadState_.OnLoadingChanged(info);
        } catch (...) {
            Keep(std::current_exception());
        }
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        TEngineCallbackGuard guard(this);
        loadState_.OnRenderProcessTerminated();
    });
    // Every change of the document shown, including to none, drops the old document's handles and
    // armed field.
    connect(&loadState_, &TLoadState::documentChanged, this, &TPageBridge::OnDocumentChanged);
}

TPageBridge::~TPageBridge() = default;

void TPageBridge::OnDocumentChanged()
{
    // Handles and the armed field belong to the document that went.
    pendingReleases_.clear();
    fileFields_.Reset();
}

void TPageBridge::InstallScript()
{
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setWorldId(kWorldId);
    // The script is injected when each document is created, into the main frame only.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    // The token passes through the same JSON encoder, so it ends up as a quoted string literal.
    const QString tokenLine = QStringLiteral("const nvkToken = %1.token;\n")
                                  .arg(ToScript({{QStringLiteral("token"), token_}}));
    script.setSourceCode(QStringLiteral("'use strict';\n") + tokenLine + BridgeSource());
    page_->scripts().insert(script);
}

bool TPageBridge::HandleConsoleMessage(const QString &message)
{
    // Anything else is left for the page's ordinary console handling.
    if (!message.startsWith(token_))
        return false;
    TEngineCallbackGuard guard(this);
    try {
        // Malformed JSON yields an empty object, whose empty doc then falls through to
        // OnDocumentReport, and that call ignores it.
        const QJsonObject report =
            QJsonDocument::fromJson(message.mid(token_.size()).toUtf8()).object();
        const QString doc = report.value(QLatin1String("doc")).toString();
        if (report.contains(QLatin1String("settled"))) {
            // Reports from other documents are still consumed, but they change nothing.
            if (doc == DocumentId())
                settledSerial_ = report.value(QLatin1String("settled")).toInt();
            return true;
        }
        if (report.contains(QLatin1String("ended"))) {
            if (doc == DocumentId())
                requests_.OnEnded(report.value(QLatin1String("ended")).toString());
            return true;
        }
        if (report.contains(QLatin1String("nonav"))) {
            // Not filtered here: OnNoNavigation compares both the document and the navigation
            // number itself.
            loadState_.OnNoNavigation(doc, report.value(QLatin1String("nonav")).toInt());
            return true;
        }
        qCDebug(lcBrowser) << "report" << doc << report.value(QLatin1String("state")).toString()
                           << report.value(QLatin1String("url")).toString();
        loadState_.OnDocumentReport(doc, report.value(QLatin1String("state")).toString());
    } catch (...) {
        Keep(std::current_exception());
    }
    return true;
}

void TPageBridge::Keep(std::exception_ptr error)
{
    // Only the first error is kept, and any later ones are dropped until it is raised.
    if (!keptError_)
        keptError_ = std::move(error);
}

void TPageBridge::RaiseKeptError()
{
    // exchange clears the slot, so each kept error is raised once.
    if (keptError_)
        std::rethrow_exception(std::exchange(keptError_, nullptr));
}

void TPageBridge::QueueRelease(const QString &docId, int handle)
{
    // Handles of a replaced document, or of a dead renderer, are dropped.
    if (docId != DocumentId() || loadState_.RendererGone())
        return;
    pendingReleases_.push_back(handle);
    // Many releases collapse into one zero-delay flush; if a call takes them first, the flush
    // finds the list empty and returns.
    if (!flushScheduled_) {
        flushScheduled_ = true;
        QTimer::singleShot(0, this, &TPageBridge::FlushReleases);
    }
}

void TPageBridge::FlushReleases()
{
    flushScheduled_ = false;
    if (!page_ || pendingReleases_.empty())
        return;
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("release")}};
    TakeReleases(request);
    // Nobody waits for a release; the answer is not needed.
    page_->runJavaScript(RequestScript(request), kWorldId);
}

void TPageBridge::TakeReleases(QJsonObject &request)
{
    if (pendingReleases_.empty())
        return;
    QJsonArray handles;
    for (int h : pendingReleases_)
        handles.append(h);
    pendingReleases_.clear();
    // The handles go out together with the id of the current document.
    request.insert(QStringLiteral("free"), QJsonObject{{QStringLiteral("doc"), DocumentId()},
                                                       {QStringLiteral("handles"), handles}});
}

QJsonObject TPageBridge::Request(QJsonObject request)
{
    // The order matters: a kept error comes first, then a call made from an engine callback, which
    // could never be answered, then a lost page, and finally a stop.
    RaiseKeptError();
    if (engineCallbackDepth_ > 0)
        RaiseStatus(ole::RPC_E_CANTCALLOUT_ININPUTSYNCCALL);
    if (!page_ || loadState_.RendererGone())
        RaiseStatus(ole::RPC_E_DISCONNECTED);
    if (Stopping())
        throw EAbort(ole::StatusText(ole::E_ABORT));

    // RoundTrip runs without this step.
    fileFields_.BeforeCall();
    return RoundTrip(request);
}

QJsonObject TPageBridge::RoundTrip(const QJsonObject &original)
{
    QJsonObject request = original;
    // Pending releases travel with this call instead of in their own flush.
    TakeReleases(request);

    QElapsedTimer answerTime;
    answerTime.start();
    // Lets the answer tell whether any navigation began while the call waited.
    const int navigationsBefore = loadState_.NavigationsBegun();
    auto call = std::make_shared<TPendingCall>();
    QEventLoop loop;
    call->loop = &loop;
    page_->runJavaScript(RequestScript(request), kWorldId, [call](const QVariant &value) {
        call->answered = true;
        call->value = value;
        if (call->loop)
            call->loop->quit();
    });

    bool timedOut = false;
    bool pageDestroyed = false;
    // The callback may already have run during runJavaScript, and then there is nothing to wait
    // for.
    if (!call->answered) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        // The loop is the connections' context, so they go away when the loop does.
        connect(page_, &QObject::destroyed, &loop, [&] {
            pageDestroyed = true;
            loop.quit();
        });
        connect(page_, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        connect(&TQuitWatcher::Instance(), &TQuitWatcher::waitsEnd, &loop, &QEventLoop::quit);
        timer.start(callTimeoutMs_);
        WakeUpDispatcher();
        RunWithoutInput(loop);
        WakeUpDispatcher();
    }
    // From here on, a late callback only fills the shared object.
    call->loop = nullptr;
    // Every wait counts, including those that failed or timed out.
    TWaitAccount::AddRoundTrip(answerTime.nsecsElapsed());

    RaiseKeptError();
    // A lost page is reported as disconnected even when the timer also fired.
    if (pageDestroyed || !page_ || loadState_.RendererGone())
        RaiseStatus(ole::RPC_E_DISCONNECTED);
    if (!call->answered) {
        if (timedOut)
            RaiseStatus(ole::RPC_E_TIMEOUT);
        // The loop was ended by the application quitting.
        throw EAbort(ole::StatusText(ole::E_ABORT));
    }

    // An invalid answer means the script did not run: the document that was
    // asked has been replaced, or the bridge is not there.
    if (call->value.typeId() != QMetaType::QString)
        RaiseStatus(ole::RPC_E_DISCONNECTED);
    // The bridge keeps its answers within the bound; an answer past it
    // comes from a renderer that is no longer the bridge's.
    const QString text = call->value.toString();
    call->value.clear();
    // The bound is 16 << 20, that is 16,777,216 characters.
    if (text.size() > kMaxAnswerChars)
        RaiseStatus(ole::E_OUTOFMEMORY);
    QJsonParseError parseError;
    const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !answer.isObject() ||
        !answer.object().value(QLatin1String("ok")).isBool())
        RaiseStatus(ole::E_FAIL);
    const QJsonObject envelope = answer.object();
    // An answer from a replaced document changes neither the navigation expectation nor the
    // typing.
    if (envelope.value(QLatin1String("doc")).toString() == DocumentId()) {
        // The call may have started a navigation that the engine has not
        // begun yet (a form's submission begins after the call's answer):
        // the page counts as loading from now on, as it would had the call
        // itself begun it.
        const int nav = envelope.value(QLatin1String("nav")).toInt();
        // Example: NavigationsBegun was 3 before and is still 3, and nav is 5, so the page counts
        // as loading until navigation 5 begins, the page reports that it did not, or 2000 ms pass.
        if (nav != 0 && loadState_.NavigationsBegun() == navigationsBefore)
            loadState_.ExpectNavigation(nav);
        fileFields_.NoteAnswer(envelope);
    }
    return envelope;
}
