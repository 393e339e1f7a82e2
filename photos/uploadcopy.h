#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The copy of a photo the tool sends to the site, never its original: the
// pixels upright, scaled down to the long side the advertiser chose, saved
// as a JPEG of quality kQuality in sRGB with no metadata at all (no EXIF,
// and so no GPS position or phone make, no XMP, no IPTC, no comment, no
// colour profile); a PNG's transparency flattened on white.
struct TUploadCopy {
    static constexpr int kQuality = 85;
    // The long sides the advertiser chooses from; 0 keeps the photo's own
    // size (it is still turned and stripped).
    static constexpr int kLongSides[] = {1024, 1600, 2048, 0};
    static constexpr int kDefaultLongSide = 1600;

    // The original's canonical path and what was read of it.
    QString Source;
    // The content hashes (SHA-256, hex) of the original and of the copy.
    QString OriginalHash;
    QString SentHash;
    QSize OriginalSize;
    qint64 OriginalBytes = 0;
    QString Format;
    // The copy in the cache, its pixels and bytes; Path is empty when the
    // photo could not be copied, and Problem says why, in French, after the
    // photo's name.
    QString Path;
    QSize Size;
    qint64 Bytes = 0;
    QString Problem;

    // The JPEG bytes of an upright image, as the site gets them.
    static QByteArray Encode(const QImage &Upright);
    // « 1600 × 1200, 412 Ko »: what is sent of a photo, or of an original.
    static QString SizeText(const QSize &Pixels, qint64 Bytes);
};
