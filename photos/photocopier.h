#pragma once

#include "photos/photocache.h"
#include "photos/uploadcopy.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

// Makes the photos' upload copies off the window's thread, ahead of need:
// the stock window asks for every car's photos when a stock is opened, and
// for a car's own first when it is about to be prepared, so that a car's
// preparation does not wait for its copies while the next car's are made.
// Each copy is made once for its original's content and the settings.
class TPhotoCopier : public QObject {
    Q_OBJECT

public:
    explicit TPhotoCopier(QObject *parent = nullptr, TPhotoCache *cache = nullptr);
    ~TPhotoCopier() override;

    TPhotoCache &Cache() { return *cache_; }
    // The long side copies are made for from now on (0: the photo's own).
    void SetLongSide(int LongSide);
    int LongSide() const { return longSide_; }

    // Asks for copies of Sources, photos inside Folder; First puts them
    // before those asked for already. A photo whose copy is made or on its
    // way is not asked for again.
    void Request(const QStringList &Sources, const QString &Folder, bool First = false);
    // The copy of Source for the current settings, once made (its Path
    // empty and its Problem set when it could not be), or nullptr.
    const TUploadCopy *Find(const QString &Source) const;
    // Forgets what was asked and not begun.
    void Clear();
    // Waits until every copy asked for has been made (benchmarks, tests).
    void WaitForDone();

    // One copy made on the calling thread: the original read as a stock's
    // photo is (a regular file inside Folder once links are resolved, at
    // most TPhotoReader::kMaxFileBytes), taken from the cache when it holds
    // it.
    static TUploadCopy Make(const QString &Source, const QString &Folder, int LongSide,
                            TPhotoCache &Cache);

signals:
    // A copy was made, or could not be (on the copier's thread).
    void copied(const TUploadCopy &copy);

private:
    static QString Key(const QString &Source, int LongSide);

    QThreadPool pool_;
    TPhotoCache ownCache_;
    TPhotoCache *cache_;
    int longSide_ = TUploadCopy::kDefaultLongSide;
    // On the copier's thread: the copies made, by Key.
    QHash<QString, TUploadCopy> made_;
    // Shared with the pool: what is asked for and not yet made, by Key.
    mutable QMutex mutex_;
    QSet<QString> asked_;
    QSet<QString> begun_;
    int generation_ = 0;
};
