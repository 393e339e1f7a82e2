#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Reads a photo as it is meant to be seen: turned upright as its EXIF
// orientation says (a HEIC's own rotation and mirror, applied once by
// libheif; its EXIF tag is not applied again), and scaled down, never up,
// so that its long side is at most LongSide (0: its own size). A JPEG is
// decoded at the reduced size directly, so that a phone's 12-megapixel
// photo costs tens of milliseconds and a photo whose full size would pass
// Qt's decoding allocation limit is still read. JPEG and PNG are read by
// Qt's readers, HEIC by libheif.
class TPhotoReader {
public:
    // The most pixels a photo may have at its full size: beyond, a photo
    // that is not decoded at a reduced size would take gigabytes.
    static constexpr qint64 kMaxPixels = 200'000'000;
    // The largest photo file read: a stock's photos are refused past it.
    static constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;

    struct TPixels {
        QImage Image;
        // The photo's own size, upright.
        QSize Original;
        // "JPEG", "PNG" or "HEIC", from the first bytes.
        QString Format;
        // Why it could not be read, in French; empty when it was.
        QString Problem;
    };

    static TPixels Read(const QByteArray &Data, int LongSide);
    // The format and upright size alone, from the photo's header.
    static TPixels Probe(const QByteArray &Data);
    // The format the first bytes say, or empty: JPEG, PNG, HEIC.
    static QString FormatOf(const QByteArray &Head);
    // Size scaled down, never up, to fit LongSide x LongSide (0: as it is).
    static QSize Fit(const QSize &Size, int LongSide);
    // Whether a JPEG's last scan is followed by its end.
    static bool CompleteJpeg(const QByteArray &Data);

private:
    static TPixels ReadWithQt(const QByteArray &Data, int LongSide, const QString &Format);
    // LongSide -1 reads the header alone.
    static TPixels ReadHeif(const QByteArray &Data, int LongSide);
};
