#include "waits/quitwatcher.h"

#include "diagnostics/logging.h"

#include <QCoreApplication>
#include <QPointer>

TQuitWatcher &TQuitWatcher::Instance()
{
    // Parented to the application object, so it goes with it; a later
    // application object gets a watcher of its own.
    static QPointer<TQuitWatcher> watcher;
    if (!watcher)
        watcher = new TQuitWatcher;
    return *watcher;
}

TQuitWatcher::TQuitWatcher()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, &TQuitWatcher::MarkQuit);
        setParent(app);
    }
}

bool TQuitWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        MarkQuit();
    return false;
}

void TQuitWatcher::RequestQuit()
{
    qCDebug(lcBrowser) << "quit requested";
    MarkQuit();
    // Ends the main loop when it runs; the waits have ended on the mark.
    QCoreApplication::quit();
}

void TQuitWatcher::MarkQuit()
{
    if (quitRequested_)
        return;
    quitRequested_ = true;
    emit waitsEnd();
}

void TQuitWatcher::EndWorkflow()
{
    if (--workflows_ == 0)
        stopRequested_ = false;
}

void TQuitWatcher::RequestStop()
{
    if (workflows_ == 0 || stopRequested_)
        return;
    qCDebug(lcBrowser) << "stop requested";
    stopRequested_ = true;
    emit waitsEnd();
}
