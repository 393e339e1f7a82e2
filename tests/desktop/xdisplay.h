#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <optional>
#include <vector>

// A virtual X display of the test's own (Xvfb on a free display number), and
// what a user and a window manager do on it: find a shown window by its
// title, click a point with the X test extension, ask a window to close as a
// window manager does (WM_DELETE_WINDOW), and take a picture of the screen.
// A server that does not come up is tried again on another display, three
// times in all.
class TXDisplay {
public:
    TXDisplay();
    ~TXDisplay();
    TXDisplay(const TXDisplay &) = delete;
    TXDisplay &operator=(const TXDisplay &) = delete;

    bool IsUp() const { return display_ != nullptr; }
    // What went wrong with each attempt that failed: the call, its error,
    // the server's exit and the last lines it printed. Empty when the first
    // attempt gave the display.
    const QString &Failures() const { return failures_; }
    // ":N", for the DISPLAY of the programs run on it.
    const QString &Name() const { return name_; }

    using WindowId = unsigned long;

    // The shown top-level window with that title.
    std::optional<WindowId> FindWindow(const QString &title) const;
    struct TShownWindow {
        WindowId Id;
        QString Title;
        // The title, then the size and class.
        QString Description;
    };
    // Every shown top-level window.
    std::vector<TShownWindow> ShownWindows() const;
    // Where the window's top-left corner is on the screen.
    QPoint Origin(WindowId window) const;

    // A press and release of the left button at that point of the screen.
    void Click(QPoint point) const;
    // The keys of a text of printable ASCII characters, pressed and
    // released one by one, with Shift held where the layout needs it.
    void Type(const QString &text) const;
    // A key named as X names its keysyms ("Escape", "BackSpace"), pressed
    // and released that many times.
    void Key(const char *name, int times = 1) const;
    // Keys held together, pressed in order and released the other way:
    // {"Control_L", "a"}.
    void Chord(std::initializer_list<const char *> names) const;
    // The close request a window manager sends for its close button.
    void RequestClose(WindowId window) const;

    bool SaveScreenshot(const QString &path) const;

private:
    // One attempt, on that display number or, without one, on the first
    // free one; says what failed.
    QString Start(int number);
    void StopServer();
    QString TitleOf(WindowId window) const;
    QString ClassOf(WindowId window) const;

    QProcess server_;
    // The server's output, read when it fails.
    QTemporaryDir outputDir_;
    QString output_;
    QString name_;
    QString failures_;
    struct _XDisplay *display_ = nullptr;
};

// The process is killed when the test program ends, however it ends, so that
// no server, site or tool outlives a test that crashed.
void KillWithTheTest(QProcess &process);

// Why a program a test needs is not there: how it ended (or that it still
// runs), its error, and the last lines of its output.
QString DescribeProgram(const QProcess &process, const QString &output);
// The last lines of a text, at most that many.
QString LastLines(const QString &text, int count = 12);
