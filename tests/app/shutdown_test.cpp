/*
 * Runs the program's end-of-life paths: a window closed while a handler waits on a page that never
 * loads, a SIGTERM sent to the real program, command-line answers given with no display, and the
 * building of the browser engine's flags. The first test goes through the application loop in this
 * process; the command-line tests start NVK_PROGRAM as a child process and read its exit status
 * and output, and the last calls EngineFlags directly.
 */
#include "app/errordisplay.h"
#include "app/frmmain.h"
#include "app/tapplication.h"
#include "browser/embeddedwb.h"
#include "browser/enginelockdown.h"
#include "tests/support/testutil.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

TEST(ShutdownTest, ClosingTheWindowDuringAWaitCutsItShortAndEndsTheLoop)
{
    testutil::TCapturingPresenter presenter;
    auto form = std::make_unique<TForm1>();
    form->show();

    // A handler of the window that waits, without a time limit, on a page
    // that never completes, then pauses; the user closes the window meanwhile.
    bool waitEnded = false;
    bool handlerUnwound = false;
    QPushButton *button = form->Button1;
    QObject::connect(button, &QPushButton::clicked, form.get(), [&] {
        RunGuarded([&] {
            form->EmbeddedWB1->Navigate(testutil::PageUrl("never.html"));
            form->EmbeddedWB1->WaitForPage(0);
            waitEnded = true;
            Sleep(5000);
        });
        handlerUnwound = true;
    });
    // The click runs inside exec, and the close lands 1.5 s later while WaitForPage(0) still
    // blocks the handler.
    QTimer::singleShot(0, button, &QPushButton::click);
    QTimer::singleShot(1500, form.get(), &QWidget::close);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The close cuts the wait short: nothing of the handler runs after it.
    EXPECT_FALSE(waitEnded);
    // handlerUnwound shows RunGuarded returned after the cut; under 2.5 s rules out the 5 s Sleep;
    // an empty presenter means the cut was not reported as an error.
    EXPECT_TRUE(handlerUnwound);
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_TRUE(presenter.Texts.isEmpty()) << presenter.Texts.join('\n').toStdString();
    form.reset();
    // The quit watcher is a singleton that outlives the form, so it is reset for the tests that
    // follow in this process.
    TQuitWatcher::Instance().Reset();
}

TEST(ShutdownTest, TheToolExitsCleanlyOnATerminationSignal)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(NVK_PROGRAM, {});
    ASSERT_TRUE(tool.waitForStarted(10000));
    // Long enough for the engine to start and the window to show.
    tool.waitForFinished(3000);
    // waitForFinished serves as a 3 s pause; if it returned because the tool had already exited,
    // this check fails and prints its output.
    ASSERT_EQ(tool.state(), QProcess::Running) << tool.readAll().toStdString();
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    // Up to 15 s for an orderly exit: a normal exit with code 0, and neither warning in the merged
    // output.
    ASSERT_TRUE(tool.waitForFinished(15000));
    const QString output = QString::fromLocal8Bit(tool.readAll());
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("still not deleted")) << output.toStdString();
    EXPECT_FALSE(output.contains("Release of profile requested")) << output.toStdString();
}

TEST(CommandLineTest, AnswersHelpAndVersionWithoutADisplayAndRefusesTheRest)
{
    // No display at all: the answers must come before any window system.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // With xcb forced and no display, any attempt to open the window system fails, so each case
    // ends as expected only if its arguments are answered first.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    struct TCase {
        QStringList arguments;
        int status;
        const char *out;
        const char *err;
    };
    // An empty out means standard output must stay empty, otherwise it need only contain the text;
    // err is compared whole. "--help extra" still exits 0, so help is answered before extra
    // arguments are refused.
    const TCase cases[] = {
        {{"--help"}, 0, "Usage:", ""},
        {{"-h"}, 0, "--version", ""},
        {{"--help-all"}, 0, "Usage:", ""},
        {{"--version"}, 0, "nvk " NVK_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "nvk: Unknown option 'bogus'.\n"},
        {{"--help", "extra"}, 0, "Usage:", ""},
        {{"stock.csv", "extra"}, 2, "", "nvk: unexpected argument 'extra'\n"},
        {{"--stock", "stock.csv", "extra"}, 2, "", "nvk: unexpected argument 'extra'\n"},
        {{"--stock"}, 2, "", "nvk: Missing value after '--stock'.\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(NVK_PROGRAM, c.arguments);
        ASSERT_TRUE(tool.waitForFinished(10000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), c.status);
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        if (*c.out)
            EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(err.toStdString(), c.err);
    }
}

// The engine's flags: those given stay as they are, and the V8 ones go with
// the tool's into the one --js-flags the engine takes, separated by tabs (the
// variable is split at blanks).
TEST(EngineFlagsTest, TheJitGoesOffBesideTheFlagsGiven)
{
    const struct {
        const char *given;
        bool jitless;
        const char *flags;
    } rows[] = {
        {"", true, "--js-flags=--jitless\t--no-expose-wasm"},
        {"--proxy-server=http://127.0.0.1:9", true,
         "--proxy-server=http://127.0.0.1:9 --js-flags=--jitless\t--no-expose-wasm"},
        {"  --a   --b ", true, "--a --b --js-flags=--jitless\t--no-expose-wasm"},
        {"--js-flags=--expose-gc --a --js-flags=--max-lazy", true,
         "--a --js-flags=--expose-gc\t--max-lazy\t--jitless\t--no-expose-wasm"},
        {"--a --js-flags=--expose-gc", false, "--a --js-flags=--expose-gc"},
        {"--a", false, "--a"},
    };
    // Blanks in the given flags collapse to single spaces, every --js-flags value is taken out and
    // joined with tabs in order, and with jitless the two V8 flags follow; without it, the rows
    // given pass through as they are.
    for (const auto &row : rows)
        EXPECT_EQ(enginelockdown::EngineFlags(row.given, row.jitless), QByteArray(row.flags))
            << row.given;
}
