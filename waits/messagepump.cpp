#include "waits/messagepump.h"

#include "automation/errors.h"
#include "automation/olestatus.h"
#include "waits/inputhold.h"
#include "waits/quitwatcher.h"
#include "waits/waitaccount.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>

void WakeUpDispatcher()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void PumpMessages()
{
    // Once stopped, a workflow runs no handler on its way out: a press held
    // until now would start a workflow that the stop ends at once.
    if (TQuitWatcher::Instance().StopRequested())
        throw EAbort(ole::StatusText(ole::E_ABORT));
    WakeUpDispatcher();
    // What the program posted (keys typed by a script) goes before the input
    // that was held back, and that before the input that comes now: a click
    // held during a pause must not overtake the keys typed before it.
    QCoreApplication::sendPostedEvents();
    TInputHold::Instance().Release();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RunWithoutInput(QEventLoop &loop)
{
    TInputHold &hold = TInputHold::Instance();
    hold.Begin();
    try {
        loop.exec(QEventLoop::AllEvents);
    } catch (...) {
        hold.End();
        throw;
    }
    hold.End();
}

void AbortIfQuitting()
{
    if (Stopping())
        throw EAbort(ole::StatusText(ole::E_ABORT));
}

void Sleep(uint32_t milliseconds)
{
    TWaitAccount account;
    TQuitWatcher::Instance();
    WakeUpDispatcher();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Once the application quits, or the workflows are stopped, pauses end
    // at once so that the workflow that runs them unwinds.
    QObject::connect(&TQuitWatcher::Instance(), &TQuitWatcher::waitsEnd, &loop, &QEventLoop::quit);
    if (!Stopping()) {
        timer.start(static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
        RunWithoutInput(loop);
    }
    WakeUpDispatcher();
}
