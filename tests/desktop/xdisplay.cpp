#include "tests/desktop/xdisplay.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Reads the display number Xvfb writes once it accepts clients, for up to
// ten seconds. A signal may interrupt the wait: the test program is the
// subreaper of the tool's engine processes, and each that ends after its tool
// was killed sends it a SIGCHLD, which the toolkit handles; the wait goes on.
QString ReadDisplayNumber(int fd, QString *failure)
{
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    int interruptions = 0;
    while (!number.endsWith('\n')) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) {
            ++interruptions;
            continue;
        }
        if (ready < 0) {
            *failure = QStringLiteral("poll(): ") + QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (ready == 0) {
            *failure = QStringLiteral("Xvfb named no display within 10 s");
            break;
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            ++interruptions;
            continue;
        }
        if (got != 1) {
            *failure = got == 0 ? QStringLiteral("Xvfb closed its display pipe without a number")
                                : QStringLiteral("read(): ") +
                                      QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        number.append(c);
    }
    if (interruptions > 0)
        std::fprintf(stderr, "Xvfb's display number read through %d interruptions by signals\n",
                     interruptions);
    return failure->isEmpty() ? QString::fromLatin1(number.trimmed()) : QString();
}

// A window can go between the moment it is found and the moment it is used
// (a closed box, a window the toolkit recreates): the request then fails with
// an X error, which must not end the test program as Xlib's default handler
// would.
int IgnoreXError(Display *, XErrorEvent *)
{
    return 0;
}

constexpr int kAttempts = 3;
// Where the second attempt starts looking for a free display: above those
// a desktop or xvfb-run would take.
constexpr int kSpareDisplays = 200;

// The first display number from that one that no X server of the machine
// holds: neither a lock file nor a socket, in the file system or abstract.
int FreeDisplayNumber(int from)
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QString taken =
        sockets.open(QIODevice::ReadOnly) ? QString::fromLatin1(sockets.readAll()) : QString();
    int number = from;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
           taken.contains(QStringLiteral("/tmp/.X11-unix/X%1\n").arg(number)))
        ++number;
    return number;
}

} // namespace

QString LastLines(const QString &text, int count)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

QString DescribeProgram(const QProcess &process, const QString &output)
{
    QString said = process.program();
    if (process.state() != QProcess::NotRunning)
        said += QStringLiteral(" still runs (pid %1)").arg(process.processId());
    else if (process.error() == QProcess::FailedToStart)
        said += QStringLiteral(" could not be run: %1").arg(process.errorString());
    else if (process.exitStatus() == QProcess::CrashExit)
        said += QStringLiteral(" was killed (%1)").arg(process.errorString());
    else
        said += QStringLiteral(" exited with status %1").arg(process.exitCode());
    const QString last = LastLines(output);
    said += last.isEmpty() ? QStringLiteral(", printing nothing")
                           : QStringLiteral(", its last lines:\n") + last;
    return said;
}

TXDisplay::TXDisplay()
{
    XSetErrorHandler(IgnoreXError);
    QStringList failures;
    int number = -1;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QString failure = Start(number);
        if (failure.isEmpty())
            break;
        failures.append(QStringLiteral("attempt %1 (%2): %3")
                            .arg(attempt)
                            .arg(number < 0 ? QStringLiteral("first free display")
                                            : QStringLiteral(":%1").arg(number))
                            .arg(failure));
        // The display Xvfb chose first may be the trouble: the next
        // attempts name one that nothing on the machine holds.
        number = FreeDisplayNumber(number < 0 ? kSpareDisplays : number + 1);
    }
    failures_ = failures.join(QLatin1Char('\n'));
    if (display_ && !failures_.isEmpty())
        std::fprintf(stderr, "Xvfb came up on %s after:\n%s\n", qPrintable(name_),
                     qPrintable(failures_));
}

QString TXDisplay::Start(int number)
{
    output_ = outputDir_.filePath(QStringLiteral("xvfb-%1.log").arg(number));
    // The reading end stays in the test; the writing end is Xvfb's alone.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return QStringLiteral("pipe2(): %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::fcntl(pipe[1], F_SETFD, 0);
    QStringList arguments;
    if (number >= 0)
        arguments << QStringLiteral(":%1").arg(number);
    // Xvfb names its display on the pipe once it accepts clients.
    arguments << QStringLiteral("-displayfd") << QString::number(pipe[1])
              << QStringLiteral("-screen") << QStringLiteral("0") << QStringLiteral("1280x800x24")
              << QStringLiteral("-nolisten") << QStringLiteral("tcp");
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments(arguments);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(output_);
    KillWithTheTest(server_);
    server_.start();
    ::close(pipe[1]);
    const bool started = server_.waitForStarted(10000);
    QString failure;
    const QString named = started ? ReadDisplayNumber(pipe[0], &failure) : QString();
    ::close(pipe[0]);
    if (!started)
        failure = QStringLiteral("Xvfb was not started");
    else if (failure.isEmpty() && !(display_ = XOpenDisplay(qPrintable(QLatin1Char(':') + named))))
        failure = QStringLiteral("XOpenDisplay(:%1) failed").arg(named);
    if (failure.isEmpty()) {
        name_ = QLatin1Char(':') + named;
        return {};
    }
    // Xvfb's own words come once it has gone.
    if (server_.state() != QProcess::NotRunning)
        server_.waitForFinished(500);
    QFile log(output_);
    const QString printed =
        log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    failure += QStringLiteral("; ") + DescribeProgram(server_, printed);
    StopServer();
    return failure;
}

TXDisplay::~TXDisplay()
{
    if (display_)
        XCloseDisplay(display_);
    StopServer();
}

void TXDisplay::StopServer()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }
}

QString TXDisplay::TitleOf(WindowId window) const
{
    // Qt names its windows in UTF-8 under _NET_WM_NAME, and in Latin-1 under
    // WM_NAME.
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(items));
        XFree(data);
    }
    if (title.isEmpty()) {
        char *name = nullptr;
        if (XFetchName(display_, window, &name) && name) {
            title = QString::fromLatin1(name);
            XFree(name);
        }
    }
    return title;
}

QString TXDisplay::ClassOf(WindowId window) const
{
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint))
        return {};
    const QString name = QString::fromLatin1(hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

std::optional<TXDisplay::WindowId> TXDisplay::FindWindow(const QString &title) const
{
    if (!display_)
        return std::nullopt;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::optional<WindowId> found;
    XSync(display_, False);
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable && TitleOf(children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<TXDisplay::TShownWindow> TXDisplay::ShownWindows() const
{
    std::vector<TShownWindow> shown;
    if (!display_)
        return shown;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XSync(display_, False);
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            const QString title = TitleOf(children[i]);
            shown.push_back({children[i], title,
                             QStringLiteral("%1 [%2x%3 %4]")
                                 .arg(title)
                                 .arg(attributes.width)
                                 .arg(attributes.height)
                                 .arg(ClassOf(children[i]))});
        }
    }
    if (children)
        XFree(children);
    return shown;
}

QPoint TXDisplay::Origin(WindowId window) const
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

void KillWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void TXDisplay::Click(QPoint point) const
{
    XTestFakeMotionEvent(display_, -1, point.x(), point.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void TXDisplay::Type(const QString &text) const
{
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const QChar c : text) {
        // Printable ASCII characters are their own keysyms.
        const KeySym symbol = c.unicode();
        const KeyCode key = XKeysymToKeycode(display_, symbol);
        if (key == 0)
            continue;
        const bool shifted = XkbKeycodeToKeysym(display_, key, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        XSync(display_, False);
    }
}

void TXDisplay::Key(const char *name, int times) const
{
    const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(name));
    for (int i = 0; i < times; ++i) {
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
    }
    XSync(display_, False);
}

void TXDisplay::Chord(std::initializer_list<const char *> names) const
{
    std::vector<KeyCode> keys;
    for (const char *name : names)
        keys.push_back(XKeysymToKeycode(display_, XStringToKeysym(name)));
    for (const KeyCode key : keys)
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display_, *key, False, CurrentTime);
    XSync(display_, False);
}

void TXDisplay::RequestClose(WindowId window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

bool TXDisplay::SaveScreenshot(const QString &path) const
{
    if (!display_)
        return false;
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root, &attributes);
    XImage *image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const QImage picture = QImage(reinterpret_cast<const uchar *>(image->data), image->width,
                                  image->height, image->bytes_per_line, QImage::Format_RGB32)
                               .copy();
    XDestroyImage(image);
    return picture.save(path);
}
