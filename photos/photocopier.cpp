/*
 * Makes upload copies of photos on a pool of two threads and announces each finished copy with the
 * copied signal, on this object's thread. Request queues work keyed by long side and path. asked_
 * and begun_, under mutex_, keep a key from being made twice, and generation_ lets Clear void
 * tasks that are queued but not yet started. Finished copies land in made_ through a queued call.
 * Make does the work: it reads the confined file, then reuses the cached copy or decodes, encodes
 * and stores a new one.
 */
#include "photos/photocopier.h"

#include "photos/photoreader.h"
#include "userfiles/confinedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

TPhotoCopier::TPhotoCopier(QObject *parent, TPhotoCache *cache)
    : QObject(parent), cache_(cache ? cache : &ownCache_)
{
    // Two copies at once: a photo costs tens of milliseconds of one core.
    pool_.setMaxThreadCount(2);
}

TPhotoCopier::~TPhotoCopier()
{
    // Tasks not yet started are dropped, and the running ones are waited for before the members
    // they use are destroyed.
    pool_.clear();
    pool_.waitForDone();
}

QString TPhotoCopier::Key(const QString &Source, int LongSide)
{
    // The long side is part of the key, so the same photo at two sizes gets two entries, e.g.
    // "1600:/a/b.jpg".
    return QString::number(LongSide) + QLatin1Char(':') + Source;
}

void TPhotoCopier::SetLongSide(int LongSide)
{
    longSide_ = LongSide;
}

void TPhotoCopier::Request(const QStringList &Sources, const QString &Folder, bool First)
{
    // The long side is read once, so every source in this call uses the same one.
    const int longSide = longSide_;
    for (const QString &source : Sources) {
        const QString key = Key(source, longSide);
        if (const auto made = made_.constFind(key); made != made_.cend()) {
            // A copy dropped from the cache since is made again.
            if (made->Path.isEmpty() || QFileInfo::exists(made->Path))
                continue;
            made_.erase(made);
        }
        {
            const QMutexLocker lock(&mutex_);
            // A repeated request is skipped unless First is set. With First, a second task is
            // queued at the higher priority, and whichever task starts first does the work.
            if (asked_.contains(key) && !First)
                continue;
            asked_.insert(key);
        }
        // Clear increments generation_, so a task queued before it returns without working.
        const int generation = generation_;
        pool_.start(
            [this, key, source, Folder, longSide, generation] {
                {
                    // Asked again first, or forgotten: made once, or not.
                    const QMutexLocker lock(&mutex_);
                    // begun_ makes the second of two queued tasks for the same key return here.
                    if (generation != generation_ || !asked_.contains(key) || begun_.contains(key))
                        return;
                    begun_.insert(key);
                }
                // Runs on a pool thread without the lock; Make touches only its arguments and the
                // cache.
                TUploadCopy copy = Make(source, Folder, longSide, *cache_);
                // The result is handed to this object's thread, where the key's bookkeeping is
                // cleared and the copy is recorded before the signal is emitted.
                QMetaObject::invokeMethod(
                    this,
                    [this, key, copy] {
                        {
                            const QMutexLocker lock(&mutex_);
                            asked_.remove(key);
                            begun_.remove(key);
                        }
                        made_.insert(key, copy);
                        emit copied(copy);
                    },
                    Qt::QueuedConnection);
            },
            First ? 1 : 0);
    }
}

const TUploadCopy *TPhotoCopier::Find(const QString &Source) const
{
    const auto made = made_.constFind(Key(Source, longSide_));
    // The pointer refers into made_ and is valid only until made_ next changes.
    return made == made_.cend() ? nullptr : &*made;
}

void TPhotoCopier::Clear()
{
    // Tasks already running still finish and emit copied, and made_ and begun_ are kept.
    pool_.clear();
    const QMutexLocker lock(&mutex_);
    asked_.clear();
    ++generation_;
}

void TPhotoCopier::WaitForDone()
{
    pool_.waitForDone();
}

TUploadCopy TPhotoCopier::Make(const QString &Source, const QString &Folder, int LongSide,
                               TPhotoCache &Cache)
{
    TUploadCopy copy;
    copy.Source = Source;
    const QString name = QFileInfo(Source).fileName();
    // The read is limited to the folder and to kMaxFileBytes, and any refusal becomes the copy's
    // Problem.
    const TConfinedFile original = ReadConfinedFile(Source, Folder, TPhotoReader::kMaxFileBytes);
    if (!original.Refusal.isEmpty()) {
        copy.Problem = QStringLiteral("%1 ne peut pas être lu : %2").arg(name, original.Refusal);
        return copy;
    }
    copy.OriginalBytes = original.Data.size();
    // The format is judged from the first 16 bytes alone.
    copy.Format = TPhotoReader::FormatOf(original.Data.left(16));
    if (copy.Format.isEmpty()) {
        copy.Problem = name + QStringLiteral(" n'est pas une photo JPEG, PNG ou HEIC");
        return copy;
    }
    copy.OriginalHash = TPhotoCache::Hash(original.Data);
    const QString path = Cache.PathFor(copy.OriginalHash, LongSide);
    // A cached copy is reused only if its header reads as a valid size; otherwise the photo is
    // made again and the file rewritten.
    if (QFile sent(path); Cache.Has(path) && sent.open(QIODevice::ReadOnly)) {
        // The copy is read once: its hash, and its size from its header;
        // the original's size, read without decoding it, is the tooltip's.
        const QByteArray bytes = sent.readAll();
        const TPhotoReader::TPixels header = TPhotoReader::Probe(bytes);
        if (header.Original.isValid()) {
            copy.OriginalSize = TPhotoReader::Probe(original.Data).Original;
            copy.Path = path;
            copy.Size = header.Original;
            copy.Bytes = bytes.size();
            copy.SentHash = TPhotoCache::Hash(bytes);
            return copy;
        }
    }
    const TPhotoReader::TPixels pixels = TPhotoReader::Read(original.Data, LongSide);
    copy.OriginalSize = pixels.Original;
    if (!pixels.Problem.isEmpty()) {
        copy.Problem = name + QLatin1Char(' ') + pixels.Problem;
        return copy;
    }
    const QByteArray jpeg = TUploadCopy::Encode(pixels.Image);
    QString error;
    if (jpeg.isEmpty()) {
        copy.Problem = name + QStringLiteral(" : la copie JPEG n'a pas pu être faite");
        return copy;
    }
    // Storing may trim other copies from the cache to stay within its limit.
    if (!Cache.Store(path, jpeg, &error)) {
        copy.Problem = name + QStringLiteral(" : ") + error;
        return copy;
    }
    copy.Path = path;
    copy.Size = pixels.Image.size();
    copy.Bytes = jpeg.size();
    copy.SentHash = TPhotoCache::Hash(jpeg);
    return copy;
}
