#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

class QWidget;
class QWindow;

// Holds the user's input to the application's windows while a wait that
// must not run handlers is going on, and hands it over in order at the next
// pump (or, once no such wait runs, at the next pass of the event loop).
// Input to a modal box goes through: only the window behind it waits.
class TInputHold : public QObject {
    Q_OBJECT

public:
    static TInputHold &Instance();

    void Begin();
    void End();
    // Delivers the held input, unless a wait that holds it is running.
    void Release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TInputHold();
    void ScheduleRelease();
    void Deliver(QWindow *window, QEvent *event);

    int depth_ = 0;
    bool releaseScheduled_ = false;
    // The user's Escape stopped workflows; its release goes nowhere either.
    bool escapeTaken_ = false;
    QPointer<QWidget> pressTarget_;
    std::deque<std::pair<QPointer<QWindow>, std::unique_ptr<QEvent>>> held_;
};
