#include "stockwindow/thumbnailloader.h"

#include <QImageReader>
#include <QPointer>

TThumbnailLoader::TThumbnailLoader(QObject *parent) : QObject(parent)
{
    // Two readers keep the disk busy without taking the machine.
    pool_.setMaxThreadCount(2);
}

TThumbnailLoader::~TThumbnailLoader()
{
    pool_.clear();
    pool_.waitForDone();
}

void TThumbnailLoader::Clear()
{
    pool_.clear();
    ++batch_;
}

void TThumbnailLoader::WaitForDone()
{
    pool_.waitForDone();
}

void TThumbnailLoader::Load(int row, const QString &path)
{
    const int batch = batch_;
    pool_.start([this, batch, row, path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // A JPEG is decoded at the scale asked for, far quicker than whole.
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(kSize, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        // Handed to the loader's thread; once the loader has gone (it waits
        // for its pool first), nothing is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, batch, row, image] {
                if (batch == batch_)
                    emit loaded(row, image);
            },
            Qt::QueuedConnection);
    });
}
