#include "app/tapplication.h"

#include "app/errordisplay.h"

#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int terminationPipe[2] = {-1, -1};

void WriteSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads it.
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[0], &byte, 1);
}

} // namespace

QByteArray TApplication::EngineFlags(const QByteArray &given, bool jitless)
{
    // The engine reads the variable split at blanks, and takes the last of
    // several --js-flags: the user's V8 flags and the tool's go into one,
    // separated by tabs, which the engine keeps and V8 splits at.
    QList<QByteArray> flags;
    QList<QByteArray> v8;
    for (const QByteArray &flag : given.split(' ')) {
        if (flag.isEmpty())
            continue;
        if (flag.startsWith("--js-flags=")) {
            if (flag.size() > 11)
                v8.append(flag.mid(11));
            continue;
        }
        flags.append(flag);
    }
    // Without the JIT, WebAssembly is off too: V8 says so on standard error
    // unless it is told.
    if (jitless)
        v8 << "--jitless"
           << "--no-expose-wasm";
    if (!v8.isEmpty())
        flags.append("--js-flags=" + v8.join('\t'));
    return flags.join(' ');
}

void TApplication::PrepareEnvironment(bool jitless)
{
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without the JIT (and so without WebAssembly), V8 has far less that a
    // page can turn against an engine without security updates.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            EngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), jitless));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The desktop entry nvk.desktop and the icon installed with it.
    setDesktopFileName(QStringLiteral("nvk"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("nvk"), QIcon(QStringLiteral(":/nvk/nvk.png"))));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TApplication::QuitOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TApplication::OnTerminationSignal);
    struct sigaction action = {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void TApplication::OnTerminationSignal()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(terminationPipe[1], &byte, 1);
    closeAllWindows();
    quit();
}
