/*
 * Turns file-system notices about the open stock file into one changed() signal. Watch records the
 * file's size and time as read, and OnChange ignores notices where neither has moved. Each real
 * change restarts a single-shot timer, and its timeout is changed().
 */
#include "stockwindow/stockfilewatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

TStockFileWatch::TStockFileWatch(QObject *parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this))
{
    settle_->setSingleShot(true);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &TStockFileWatch::OnChange);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TStockFileWatch::OnChange);
    connect(settle_, &QTimer::timeout, this, &TStockFileWatch::changed);
}

void TStockFileWatch::Watch(const QString &path)
{
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    path_ = path;
    const QFileInfo info(path);
    readSize_ = info.size();
    readTime_ = info.lastModified();
    watcher_->addPath(path);
    // The folder is watched too, so a file renamed over the stock's is still seen.
    watcher_->addPath(info.path());
}

void TStockFileWatch::Retry(int ms)
{
    settle_->start(ms);
}

void TStockFileWatch::OnChange()
{
    // The folder changes for other files too (a report written beside).
    const QFileInfo info(path_);
    if (!info.exists() || (info.size() == readSize_ && info.lastModified() == readTime_))
        return;
    settle_->start(300);
}
