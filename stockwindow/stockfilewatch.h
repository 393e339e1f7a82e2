#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

// Watches the open stock file for a new save: a spreadsheet writes it in
// several writes, or writes another file and renames it over the stock's
// (the file's own watch then goes, the folder's says so). changed() comes
// once the file differs from what was read and its writes have stopped.
class TStockFileWatch : public QObject {
    Q_OBJECT

public:
    explicit TStockFileWatch(QObject *parent = nullptr);

    // The file as it was just read; what it was before is forgotten.
    void Watch(const QString &path);
    // Says changed() again after ms, when the file cannot be read now.
    void Retry(int ms);

signals:
    void changed();

private:
    void OnChange();

    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *settle_ = nullptr;
    QString path_;
    // The file's size and time when it was read.
    qint64 readSize_ = -1;
    QDateTime readTime_;
};
