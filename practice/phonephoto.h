#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Photos as a phone makes them, for the practice site's sample stock, the
// tests and the benchmarks: a JPEG stored as the camera saw it, with the
// EXIF orientation tag that makes it upright, the phone's make and model,
// a GPS position, an XMP packet and a comment; or a HEIC whose own rotation
// makes it upright. The upright picture is four coloured quarters (red top
// left, green top right, blue bottom left, yellow bottom right) under a
// grain that gives the file a phone's weight.
namespace phonephoto {

// The upright picture, of Size; Grain 0 gives flat quarters.
QImage Upright(const QSize &Size, int Grain = 0);

// The picture as stored for an EXIF orientation (1 to 8): what a reader
// turns upright by applying the tag.
QImage Stored(const QImage &Upright, int Orientation);

// A JPEG of the stored picture with the orientation tag, make, model, GPS
// position, XMP and comment.
QByteArray Jpeg(const QImage &Upright, int Orientation, int Quality = 92, bool Progressive = false);

// The EXIF block of an APP1 segment ("Exif\0\0" and its TIFF data).
QByteArray Exif(int Orientation);

// A HEIC of the picture stored turned a quarter clockwise, with the rotation
// that makes it upright; empty when this build's libheif cannot encode.
QByteArray Heic(const QImage &Upright);

} // namespace phonephoto
