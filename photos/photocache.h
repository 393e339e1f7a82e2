#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

// The folder of the photos' upload copies ($XDG_CACHE_HOME/nvk/photos/).
// A copy is named by its original's content (SHA-256) and the settings it
// was made with, never by anything a stock file says, so that a changed
// photo gets a new copy and a name in a file cannot reach outside the
// folder. Past its limit, the copies least recently used go first.
class TPhotoCache {
public:
    static constexpr qint64 kDefaultLimit = qint64(1) << 30;

    explicit TPhotoCache(QString folder = DefaultFolder(), qint64 limit = kDefaultLimit);
    static QString DefaultFolder();

    const QString &Folder() const { return folder_; }
    qint64 Limit() const { return limit_; }

    // The content hash a copy is named by: SHA-256, in hex.
    static QString Hash(const QByteArray &Bytes);
    // Where the copy of a photo of this content (its Hash), made for this
    // long side, lies.
    QString PathFor(const QString &OriginalHash, int LongSide) const;
    // Whether that copy is there; it is then the most recently used.
    bool Has(const QString &Path) const;
    // Writes a copy whole or not at all, then drops the least recently
    // used copies past the limit. False and *Error when it could not.
    bool Store(const QString &Path, const QByteArray &Jpeg, QString *Error);
    // Drops the least recently used copies until the folder holds at most
    // the limit, but Keep.
    void Trim(const QString &Keep = {});

private:
    QString folder_;
    qint64 limit_;
    // What the folder held at the last count, and written since.
    QMutex mutex_;
    qint64 held_ = -1;
};
