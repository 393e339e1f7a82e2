#include "stockwindow/thumbnailloader.h"

#include "photos/photoreader.h"
#include "userfiles/confinedfile.h"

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

void TThumbnailLoader::Load(int row, const QString &path, const QString &folder)
{
    const int batch = batch_;
    pool_.start([this, batch, row, path, folder] {
        // Upright, as the copy sent will be; a JPEG is decoded at the scale
        // asked for, far quicker than whole.
        QImage image;
        const TConfinedFile file = ReadConfinedFile(path, folder, TPhotoReader::kMaxFileBytes);
        if (file.Refusal.isEmpty()) {
            image = TPhotoReader::Read(file.Data, kSize.width()).Image;
            if (image.height() > kSize.height())
                image = image.scaled(kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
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
