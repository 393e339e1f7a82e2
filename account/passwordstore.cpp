#include "account/passwordstore.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

namespace {

// What a job answered, shared by the job's handler and the call waiting for
// it: the call may have given up and returned before the job finishes, so
// the answer cannot go to the call's own variables.
struct TJobState {
    bool finished = false;
    bool abandoned = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString password;
    QPointer<QEventLoop> loop;
};

int jobsRunning = 0;
bool keyringFailed = false;
QString failure;

// Turns every store to memory for the rest of the run.
void Fail(const QString &diagnostic)
{
    keyringFailed = true;
    failure = diagnostic;
}

// Entered from a posted event, a nested loop can leave work posted
// meanwhile stranded until something else wakes the thread: the dispatcher
// is woken on the way in and on the way out.
void WakeUpDispatcher()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

} // namespace

TPasswordStore::TPasswordStore(const QString &host, std::chrono::milliseconds bound)
    : host_(host), bound_(bound)
{}

TPasswordStore::~TPasswordStore()
{
    ClearMemory();
}

TPasswordStore::TReadResult TPasswordStore::Read()
{
    if (!keyringFailed) {
        QString password;
        switch (Run(TJob::Read, {}, &password)) {
        case TAnswer::Done:
            kept_ = TKept::InKeyring;
            return {TOutcome::Found, password};
        case TAnswer::NotFound:
            kept_ = TKept::Nowhere;
            return {TOutcome::NotStored, {}};
        case TAnswer::Failed:
            break;
        }
    }
    if (kept_ != TKept::InMemory) {
        kept_ = TKept::Nowhere;
        return {TOutcome::NoKeyring, {}};
    }
    return {TOutcome::Found, memory_};
}

bool TPasswordStore::Write(const QString &password)
{
    ClearMemory();
    if (!keyringFailed && Run(TJob::Write, password, nullptr) == TAnswer::Done) {
        kept_ = TKept::InKeyring;
        return true;
    }
    memory_ = password;
    kept_ = TKept::InMemory;
    return false;
}

bool TPasswordStore::Remove()
{
    ClearMemory();
    kept_ = TKept::Nowhere;
    // Deleting what the keyring does not hold is no failure.
    return !keyringFailed && Run(TJob::Delete, {}, nullptr) != TAnswer::Failed;
}

QString TPasswordStore::StatusText() const
{
    if (kept_ == TKept::InMemory)
        return QStringLiteral("mot de passe non mémorisé");
    return {};
}

bool TPasswordStore::KeyringFailed()
{
    return keyringFailed;
}

QString TPasswordStore::Diagnostic()
{
    return failure;
}

int TPasswordStore::JobsRunning()
{
    return jobsRunning;
}

TPasswordStore::TAnswer TPasswordStore::Run(TJob kind, const QString &password, QString *read)
{
    QKeychain::Job *job = nullptr;
    switch (kind) {
    case TJob::Read:
        job = new QKeychain::ReadPasswordJob(kService);
        break;
    case TJob::Write: {
        auto *write = new QKeychain::WritePasswordJob(kService);
        write->setTextData(password);
        job = write;
        break;
    }
    case TJob::Delete:
        job = new QKeychain::DeletePasswordJob(kService);
        break;
    }
    job->setKey(host_);
    // Never a file of QSettings in place of the keyring.
    job->setInsecureFallback(false);
    // Without a parent, and deleted only once it has finished, the job
    // outlives a wait that gave up: the Secret Service's late answer comes
    // back through the job, which must still be there to take it.
    job->setAutoDelete(true);

    const auto state = std::make_shared<TJobState>();
    QObject::connect(job, &QKeychain::Job::finished, job, [state](QKeychain::Job *done) {
        --jobsRunning;
        state->finished = true;
        state->error = done->error();
        state->errorText = done->errorString();
        auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(done);
        if (reading && !state->abandoned && done->error() == QKeychain::NoError)
            state->password = reading->textData();
        if (state->loop)
            state->loop->quit();
    });
    ++jobsRunning;
    job->start();

    QEventLoop loop;
    state->loop = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(bound_);
    WakeUpDispatcher();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    WakeUpDispatcher();

    if (!state->finished) {
        state->abandoned = true;
        const auto seconds = std::chrono::duration<double>(bound_).count();
        // The application's quit ends every loop of the thread, this one
        // too, before the bound.
        Fail(timer.isActive()
                 ? QStringLiteral("attente du trousseau interrompue")
                 : QStringLiteral("le trousseau n'a pas répondu en %1 s").arg(seconds));
        return TAnswer::Failed;
    }
    switch (state->error) {
    case QKeychain::NoError:
        if (read)
            *read = std::exchange(state->password, {});
        return TAnswer::Done;
    case QKeychain::EntryNotFound:
        return TAnswer::NotFound;
    default:
        // Whatever the failure (no Secret Service on the bus, access
        // refused, a locked keyring, a D-Bus error), memory is the safe
        // answer for the rest of the run.
        Fail(state->errorText.isEmpty()
                 ? QStringLiteral("erreur QtKeychain %1").arg(int(state->error))
                 : state->errorText);
        return TAnswer::Failed;
    }
}

void TPasswordStore::ClearMemory()
{
    // What can be cleared is: the caller's copies are the caller's.
    if (!memory_.isEmpty())
        memory_.fill(QChar(u'\0'));
    memory_ = QString();
}
