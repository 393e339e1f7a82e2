#pragma once

#include "workflows/workflowreport.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QProgressBar;

// The strip at the left of the window's bottom panel: a progress bar and a
// line that say, in French like the window's captions, what the running
// workflow is doing and, once it has ended, what it saw. The line's tooltip
// holds the whole of it, a line for each part. Workflows nest: the innermost
// running one is shown, then the outer one again once the inner has ended.
class TStatusStrip : public QWidget, public TWorkflowReport {
    Q_OBJECT

public:
    explicit TStatusStrip(QWidget *parent = nullptr);

    // A workflow starts; it ends "done", "error" (with the text of the box
    // shown), "stopped" or "closed".
    void BeginRun(const QString &workflow);
    void EndRun(const QString &how, const QString &error);

    void Progress(const QString &Text) override;
    void Steps(int Done, int Total) override;
    void Outcome(const QString &Text, const QStringList &Details) override;

    // Something seen while no workflow runs (the user validated an ad on
    // the page, a report was written); a running workflow's line stays.
    void Notice(const QString &Text);
    // Something the user must see now (the browser refused to leave the
    // site): the running workflow's line, or the line.
    void Say(const QString &Text);
    // The requests to other hosts the browser refused in this run, said in
    // the line's tooltip.
    void SetRefused(int Count, const QStringList &Hosts);

    // The whole line shown, and its parts.
    QString Text() const { return shown_.Text; }
    QString Details() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TRun {
        QString Text;
        QStringList Details;
        int Done = 0;
        int Total = 0;
    };
    void Show(const TRun &run);
    void ShowText();

    QString RefusedText() const;

    std::vector<TRun> runs_;
    int refused_ = 0;
    QStringList refusedHosts_;
    TRun shown_;
    QProgressBar *bar_ = nullptr;
    QLabel *line_ = nullptr;
};
