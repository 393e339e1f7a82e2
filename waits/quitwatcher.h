#pragma once

#include <QEvent>
#include <QObject>

// Watches the application object for a quit request (its last window closed,
// or quit() called) and keeps it as a flag that every wait can read. Nested
// waits also listen to waitsEnd() so that they end at once.
//
// A stop ends the waits the same way, for the running workflows alone: the
// user's Escape (TInputHold sees it) stops every workflow that runs, nested
// ones included, and the application goes on. The stop is over once the
// last of them has ended.
class TQuitWatcher : public QObject {
    Q_OBJECT

public:
    static TQuitWatcher &Instance();

    bool QuitRequested() const { return quitRequested_; }
    // Asks the application to quit, from the window's close or a signal:
    // every wait ends, and the main loop returns once the handlers that are
    // running have unwound.
    void RequestQuit();
    // Tests run the main loop more than once; each run starts unquit.
    void Reset() { quitRequested_ = stopRequested_ = false; }

    // The window's handlers run workflows between these two calls.
    void BeginWorkflow() { ++workflows_; }
    void EndWorkflow();
    bool WorkflowRunning() const { return workflows_ > 0; }
    // Stops the running workflows; nothing when none runs.
    void RequestStop();
    bool StopRequested() const { return stopRequested_; }

signals:
    // The waits must end: a quit, or a stop.
    void waitsEnd();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TQuitWatcher();
    void MarkQuit();

    bool quitRequested_ = false;
    bool stopRequested_ = false;
    int workflows_ = 0;
};

inline bool QuitRequested()
{
    return TQuitWatcher::Instance().QuitRequested();
}

// The running workflows must end: the application quits, or the user
// stopped them.
inline bool Stopping()
{
    const TQuitWatcher &watcher = TQuitWatcher::Instance();
    return watcher.QuitRequested() || watcher.StopRequested();
}
