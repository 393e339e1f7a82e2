/*
 * Finds the test program's direct children by reading each /proc entry's stat line and keeping
 * those whose parent id equals ours. AwaitGone reaps ended children and lists again every 50 ms
 * until none is left or the deadline passes. Kill then ends and reaps whatever stayed.
 * TNoProcessLeft's destructor chains these: it lists, waits up to five seconds, reports, fails the
 * test and kills what is left.
 */
#include "tests/desktop/childprocesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

std::vector<TChildProcesses::TChild> TChildProcesses::List()
{
    std::vector<TChild> children;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces and parentheses.
        const QString line = QString::fromLatin1(stat.readAll());
        const qsizetype open = line.indexOf(QLatin1Char('('));
        // The last ')' is taken because the name itself may hold one.
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        // Skipping ") " starts the fields at the state: for "42 (a b) S 7 ..." fields[0] is "S"
        // and fields[1] is the parent "7".
        const QStringList fields = line.mid(close + 2).split(QLatin1Char(' '));
        if (fields.size() < 2 || fields[1] != self)
            continue;
        children.push_back({static_cast<pid_t>(pid.toInt()), fields[0].at(0).toLatin1(),
                            line.mid(open + 1, close - open - 1)});
    }
    return children;
}

std::vector<TChildProcesses::TChild> TChildProcesses::AwaitGone(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reaps every ended child without blocking, so zombies drop out of the listing; it stops
        // at 0 while some still run, or -1 when none exist.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const std::vector<TChild> left = List();
        // The listing comes after reaping, so the last one is returned even once the deadline has
        // expired; a zero timeout gives a single pass.
        if (left.empty() || deadline.hasExpired())
            return left;
        QThread::msleep(50);
    }
}

void TChildProcesses::Kill(const std::vector<TChild> &children)
{
    for (const TChild &child : children) {
        ::kill(child.Pid, SIGKILL);
        ::waitpid(child.Pid, nullptr, 0);
    }
}

QString TChildProcesses::Describe(const std::vector<TChild> &children)
{
    QStringList said;
    for (const TChild &child : children)
        said.append(
            QStringLiteral("%1 (%2) %3").arg(child.Pid).arg(child.Name).arg(QChar(child.State)));
    return said.join(QStringLiteral(", "));
}

TNoProcessLeft::~TNoProcessLeft()
{
    // An engine's helpers go a moment after the tool they served: what the
    // test's programs left is said, with how long it took to go.
    const std::vector<TChildProcesses::TChild> found = TChildProcesses::List();
    QElapsedTimer waited;
    waited.start();
    const std::vector<TChildProcesses::TChild> left = TChildProcesses::AwaitGone(5000);
    if (!found.empty())
        std::fprintf(stderr, "left by the test's programs: %s; %s after %lld ms\n",
                     qPrintable(TChildProcesses::Describe(found)),
                     left.empty() ? "all gone and reaped" : "some still running",
                     static_cast<long long>(waited.elapsed()));
    if (left.empty())
        return;
    ADD_FAILURE() << "left running after the test: "
                  << TChildProcesses::Describe(left).toStdString();
    TChildProcesses::Kill(left);
}
