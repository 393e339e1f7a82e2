#pragma once

#include <QString>

#include <vector>

#include <sys/types.h>

// The processes whose parent the test program is: those it started and, as
// the subreaper of what they start, every orphan of theirs. Each test leaves
// none running and none a zombie: whatever is left when its programs have
// been stopped fails the test, and is killed and reaped so that the next
// test starts clean.
class TChildProcesses {
public:
    struct TChild {
        pid_t Pid;
        // As /proc says it: R, S, Z, ...
        char State;
        QString Name;
    };

    // Every child at this moment.
    static std::vector<TChild> List();
    // Reaps the children that have ended, for up to that long while some
    // still run; returns those still running. Only for when no QProcess of
    // the test is left, since it reaps whatever child has ended.
    static std::vector<TChild> AwaitGone(int timeoutMs);
    // Kills and reaps them.
    static void Kill(const std::vector<TChild> &children);
    static QString Describe(const std::vector<TChild> &children);
};

// Declared first in a fixture, so that it is destroyed last, once the
// fixture's programs have been stopped: what they left fails the test.
class TNoProcessLeft {
public:
    TNoProcessLeft() = default;
    ~TNoProcessLeft();
    TNoProcessLeft(const TNoProcessLeft &) = delete;
    TNoProcessLeft &operator=(const TNoProcessLeft &) = delete;
};
