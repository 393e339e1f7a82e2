/*
 * Keeps JPEG upload copies in one folder under a size limit. PathFor names a copy, Has marks it
 * used by touching its modification time, and Store writes it whole with QSaveFile and adds its
 * size to a running total. When the total is unknown or over the limit, Trim recounts the folder
 * and deletes the oldest-modified copies. mutex_ guards the total and the trimming.
 */
#include "photos/photocache.h"

#include "photos/uploadcopy.h"
#include "userfiles/userfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

TPhotoCache::TPhotoCache(QString folder, qint64 limit) : folder_(std::move(folder)), limit_(limit)
{}

QString TPhotoCache::DefaultFolder()
{
    return userfiles::CacheFolder() + QStringLiteral("/photos");
}

QString TPhotoCache::Hash(const QByteArray &Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

QString TPhotoCache::PathFor(const QString &OriginalHash, int LongSide) const
{
    // For example, <hash>-1600-q<quality>.jpg; a LongSide of 0 or less becomes "originale". This
    // is the shape Trim's pattern matches.
    return folder_ + QLatin1Char('/') + OriginalHash +
           QStringLiteral("-%1-q%2.jpg")
               .arg(LongSide > 0 ? QString::number(LongSide) : QStringLiteral("originale"))
               .arg(TUploadCopy::kQuality);
}

bool TPhotoCache::Has(const QString &Path) const
{
    QFile file(Path);
    // A missing file reads as size 0, so a missing copy and an empty one both count as absent.
    if (file.size() <= 0)
        return false;
    // Used now: the last to go.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return true;
}

bool TPhotoCache::Store(const QString &Path, const QByteArray &Jpeg, QString *Error)
{
    if (!QDir().mkpath(folder_)) {
        *Error = QStringLiteral("le dossier %1 ne peut pas être créé").arg(folder_);
        return false;
    }
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Jpeg) != Jpeg.size() || !file.commit()) {
        *Error = QStringLiteral("la copie ne peut pas être écrite : ") + file.errorString();
        return false;
    }
    bool full = false;
    {
        const QMutexLocker lock(&mutex_);
        // held_ starts at -1, which means not yet counted, so the first Store always trims and so
        // takes a real count.
        if (held_ >= 0)
            held_ += Jpeg.size();
        // The lock is dropped before Trim is called, because Trim takes the same mutex itself.
        full = held_ < 0 || held_ > limit_;
    }
    if (full)
        Trim(Path);
    return true;
}

void TPhotoCache::Trim(const QString &Keep)
{
    const QMutexLocker lock(&mutex_);
    // Only the copies this class names are counted and dropped.
    static const QRegularExpression copyName(
        QStringLiteral("^[0-9a-f]{64}-(\\d+|originale)-q\\d+\\.jpg$"));
    QFileInfoList copies;
    qint64 held = 0;
    for (const QFileInfo &info : QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!copyName.match(info.fileName()).hasMatch())
            continue;
        copies.append(info);
        held += info.size();
    }
    std::sort(copies.begin(), copies.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &copy : std::as_const(copies)) {
        // The oldest copies go first. Keep is never removed, even when it alone is over the limit,
        // and a copy that fails to delete is not subtracted.
        if (held <= limit_)
            break;
        if (copy.filePath() != Keep && QFile::remove(copy.filePath()))
            held -= copy.size();
    }
    // From then on, Store adds its writes to this fresh count.
    held_ = held;
}
