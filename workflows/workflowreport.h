#pragma once

#include <QString>
#include <QStringList>

// What a workflow tells the user as it goes: the step under way, how many of
// its steps are done, and at its end what it saw, with a line for each of
// its parts. Each goes to the innermost workflow running, so that one
// started during another's wait tells of itself, and the other takes up
// where it was once it resumes. A workflow without a report tells no one.
class TWorkflowReport {
public:
    virtual ~TWorkflowReport() = default;
    virtual void Progress(const QString &Text) = 0;
    virtual void Steps(int Done, int Total) = 0;
    virtual void Outcome(const QString &Text, const QStringList &Details) = 0;
};
