// The password store against a real GNOME Keyring, a locked one and none,
// each in the session and home that run_keyring_tests.sh makes for it (MODE).
// Every password tested holds "sésame", which standard error must not.
#include "account/accountpassword.h"
#include "account/passwordstore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

using namespace std::chrono_literals;
using TOutcome = TPasswordStore::TOutcome;
using TKept = TPasswordStore::TKept;

namespace {

const QString kHost = QStringLiteral("annonces.nvk.test");

// The files of the sandbox that hold the text, in UTF-8 or in UTF-16.
QStringList FilesHolding(const QString &text)
{
    const QByteArray wide(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QStringList holding;
    QDirIterator files(qEnvironmentVariable("NVK_KEYRING_SANDBOX"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (content.contains(text.toUtf8()) || content.contains(wide))
            holding << file.fileName();
    }
    return holding;
}

// What the keyring holds under QtKeychain's attributes, asked from outside.
QString LookedUp()
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("nvk"),
                  QStringLiteral("user"), kHost});
    lookup.waitForFinished();
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

} // namespace

// Each step is seen by a new store, as by the tool's next run, and from
// outside; no file holds the password, the keyring's own (encrypted) neither.
TEST(KeyringTest, StoresReplacesAndRemovesAsSeenFromOutside)
{
    const bool write = true;
    const struct {
        bool write;
        QString password;
    } steps[] = {
        {!write, {}},
        {write, QStringLiteral("Premier sésame « 1 » €😀 'x' \"y\" $(z) \\n")},
        {write, QStringLiteral("sésame remplacé")},
        {!write, {}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.password.toStdString());
        TPasswordStore store(kHost);
        EXPECT_TRUE(step.write ? store.Write(step.password) : store.Remove());
        EXPECT_EQ(store.Kept(), step.write ? TKept::InKeyring : TKept::Nowhere);
        const TPasswordStore::TReadResult read = TPasswordStore(kHost).Read();
        EXPECT_EQ(read.outcome, step.write ? TOutcome::Found : TOutcome::NotStored);
        EXPECT_EQ(read.password, step.password);
        EXPECT_EQ(LookedUp(), step.password);
        EXPECT_EQ(FilesHolding(QStringLiteral("sésame")), QStringList());
    }
    // The search does reach the keyring's file, whose header is in clear.
    EXPECT_TRUE(FilesHolding(QStringLiteral("GnomeKeyring"))
                    .contains(qEnvironmentVariable("XDG_DATA_HOME") + "/keyrings/login.keyring"));
}

// What a deletion sends: the program's password until the user sets one of
// their own, then the keyring's, as the next run reads it; forgotten, the
// program's again. The settings file says there is one, never what it is.
TEST(KeyringTest, DeletionsSendTheUsersOwnPasswordOnceSetAndTheProgramsOtherwise)
{
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/nvk/nvk.conf";
    int asked = 0;
    const auto account = [&] {
        auto next = std::make_unique<TAccountPassword>(kHost, settings, QStringLiteral("fixe"));
        next->SetPrompt([&] {
            ++asked;
            return std::optional<QString>();
        });
        return next;
    };
    EXPECT_EQ(account()->ForDeletion(), QStringLiteral("fixe"));
    EXPECT_TRUE(account()->Set(QStringLiteral("sésame du compte")));
    EXPECT_EQ(account()->ForDeletion(), QStringLiteral("sésame du compte"));
    EXPECT_EQ(LookedUp(), QStringLiteral("sésame du compte"));
    EXPECT_EQ(account()->StatusText(), QString());
    EXPECT_EQ(FilesHolding(QStringLiteral("sésame")), QStringList());
    account()->Forget();
    EXPECT_EQ(account()->ForDeletion(), QStringLiteral("fixe"));
    EXPECT_EQ(LookedUp(), QString());
    EXPECT_EQ(asked, 0);
}

// The first call finds the keyring unusable (at once, or at the bound for a
// prompt no one answers) and the store keeps to memory, asking the keyring
// no more. A job given up on ends when the prompt goes.
TEST(NoKeyringTest, KeepsThePasswordInMemoryOnlyAndSaysSo)
{
    const struct {
        QString mode;
        std::chrono::milliseconds bound;
        qint64 least, most;
    } cases[] = {
        {QStringLiteral("absent"), TPasswordStore::kDefaultBound, 0, 2000},
        {QStringLiteral("nobus"), TPasswordStore::kDefaultBound, 0, 2000},
        // Qt's coarse timers may fire 5 % early.
        {QStringLiteral("locked"), 1s, 950, 3000},
    };
    const auto mode = std::find_if(std::begin(cases), std::end(cases), [](const auto &row) {
        return row.mode == qEnvironmentVariable("MODE");
    });
    ASSERT_NE(mode, std::end(cases));
    TPasswordStore store(kHost, mode->bound);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(store.Read().outcome, TOutcome::NoKeyring);
    const qint64 firstRead = clock.elapsed();
    EXPECT_GE(firstRead, mode->least);
    EXPECT_LT(firstRead, mode->most);
    EXPECT_EQ(TPasswordStore::JobsRunning(), mode->least > 0 ? 1 : 0);
    EXPECT_TRUE(TPasswordStore::KeyringFailed() && !TPasswordStore::Diagnostic().isEmpty());

    clock.restart();
    EXPECT_EQ(TPasswordStore(kHost, mode->bound).Read().outcome, TOutcome::NoKeyring);
    EXPECT_FALSE(store.Write(QStringLiteral("sésame en mémoire")));
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(store.StatusText(), QStringLiteral("mot de passe non mémorisé"));
    const TPasswordStore::TReadResult read = store.Read();
    EXPECT_EQ(read.outcome, TOutcome::Found);
    EXPECT_EQ(read.password, QStringLiteral("sésame en mémoire"));
    EXPECT_EQ(FilesHolding(QStringLiteral("sésame")), QStringList());
    EXPECT_FALSE(store.Remove());
    EXPECT_EQ(store.Read().outcome, TOutcome::NoKeyring);
    EXPECT_EQ(store.Kept(), TKept::Nowhere);

    if (mode->least > 0) {
        // The keyring did ask for its password: its prompt is on the bus, and
        // is closed, as by the user.
        const uint prompter = QDBusConnection::sessionBus()
                                  .interface()
                                  ->servicePid(QStringLiteral("org.gnome.keyring.SystemPrompter"))
                                  .value();
        ASSERT_GT(prompter, 0u);
        ::kill(pid_t(prompter), SIGTERM);
    }
    for (clock.restart(); TPasswordStore::JobsRunning() > 0 && clock.elapsed() < 10000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(TPasswordStore::JobsRunning(), 0);
    std::printf("First read: %lld ms, diagnostic: %s; jobs all ended %lld ms later\n", firstRead,
                qPrintable(TPasswordStore::Diagnostic()), clock.elapsed());
}

// After the keyring has failed in the run (the test above): where no keyring answers, a user
// without a password of their own is never asked; one with is asked once a run, the password kept
// in memory and said not remembered; one who declines is not asked again in the run.
TEST(NoKeyringTest, TheUsersOwnPasswordIsAskedOnceARunAndKeptInMemory)
{
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/nvk/nvk.conf";
    const std::chrono::milliseconds bound = qEnvironmentVariable("MODE") == QLatin1String("locked")
                                                ? 1s
                                                : TPasswordStore::kDefaultBound;
    int asked = 0;
    std::optional<QString> answer;
    const auto run = [&] {
        auto next =
            std::make_unique<TAccountPassword>(kHost, settings, QStringLiteral("fixe"), bound);
        next->SetPrompt([&] {
            ++asked;
            return answer;
        });
        return next;
    };
    EXPECT_EQ(run()->ForDeletion(), QStringLiteral("fixe"));
    EXPECT_FALSE(run()->Set(QStringLiteral("sésame d'hier")));
    EXPECT_EQ(asked, 0);

    answer = QStringLiteral("sésame tapé");
    const auto today = run();
    EXPECT_EQ(today->ForDeletion(), QStringLiteral("sésame tapé"));
    EXPECT_EQ(today->ForDeletion(), QStringLiteral("sésame tapé"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(today->StatusText(), QStringLiteral("mot de passe non mémorisé"));

    answer.reset();
    const auto declined = run();
    EXPECT_EQ(declined->ForDeletion(), std::nullopt);
    EXPECT_EQ(declined->ForDeletion(), std::nullopt);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(FilesHolding(QStringLiteral("sésame")), QStringList());
}

// Run alone, the program would test the user's own keyring: it refuses to.
// Standard error goes to an anonymous memory file meanwhile, then is shown.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const QString sandbox = qEnvironmentVariable("NVK_KEYRING_SANDBOX");
    if (sandbox.isEmpty() || !QDir::homePath().startsWith(sandbox)) {
        std::fprintf(stderr, "Run through run_keyring_tests.sh, which makes a keyring to test.\n");
        return 2;
    }
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::memfd_create("stderr", 0), STDERR_FILENO);
    const int failed = RUN_ALL_TESTS();
    QFile captured;
    captured.open(STDERR_FILENO, QIODevice::ReadOnly);
    captured.seek(0);
    const QByteArray printed = captured.readAll();
    ::dup2(saved, STDERR_FILENO);
    std::fprintf(stderr, "Standard error of the tests:\n%s--\n", printed.constData());
    const bool leaked = printed.contains("sésame");
    if (leaked)
        std::printf("FAILED: a password went to standard error\n");
    return failed || leaked;
}
