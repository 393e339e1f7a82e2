/*
 * Builds test photos in memory. Upright paints a seeded pattern, Stored turns it the way a camera
 * would have saved it, and Jpeg encodes that with Qt and splices metadata segments in after the
 * first two bytes. Exif assembles a little-endian TIFF block: an 8-byte header, then IFD0 at
 * offset 8 with its data, then a GPS directory. Directory lays out each of these, with offsets
 * counted from the TIFF header. Heic encodes the picture with libheif and returns an empty array
 * when no HEVC encoder is available. The orientation entry's layout matches where imageInfo's
 * readExif looks for it.
 */
#include "practice/phonephoto.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <libheif/heif.h>

#include <vector>

namespace phonephoto {

namespace {

// A TIFF directory entry whose value lies in the block's data area when it
// takes more than four bytes.
struct TEntry {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    QByteArray Value;
};

// TIFF field types. Each value takes 1 byte for BYTE and ASCII, 2 for SHORT, 4 for LONG and 8 for
// RATIONAL.
constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5;

void Put16(QByteArray &out, uint16_t v)
{
    // Low byte first, matching the "II" byte order of the TIFF header that Exif writes.
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void Put32(QByteArray &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values)
{
    QByteArray out;
    // Each rational takes 8 bytes: the numerator, then the denominator, both 32-bit.
    for (const auto &[numerator, denominator] : values) {
        Put32(out, numerator);
        Put32(out, denominator);
    }
    return out;
}

// Writes a directory at Offset, its data after it; returns its bytes and
// those of its data.
QByteArray Directory(const std::vector<TEntry> &entries, uint32_t offset)
{
    QByteArray table;
    QByteArray data;
    // The data follows the 2-byte count, 12 bytes per entry and the 4-byte next-directory offset.
    // Example: four entries at offset 8 give 8 + 2 + 48 + 4 = 62.
    const uint32_t dataStart = offset + 2 + uint32_t(entries.size()) * 12 + 4;
    Put16(table, uint16_t(entries.size()));
    for (const TEntry &entry : entries) {
        Put16(table, entry.Tag);
        Put16(table, entry.Type);
        Put32(table, entry.Count);
        if (entry.Value.size() <= 4) {
            // A value of up to four bytes sits in the entry itself, padded with zeros. A larger
            // one is replaced by the offset where it lands in the data area, and the data is
            // padded so that each value starts at an even offset.
            table.append(entry.Value.leftJustified(4, '\0'));
        } else {
            Put32(table, dataStart + uint32_t(data.size()));
            data.append(entry.Value);
            if (data.size() % 2)
                data.append('\0');
        }
    }
    // A next-directory offset of 0 ends the chain.
    Put32(table, 0);
    return table + data;
}

QByteArray Short(uint16_t v)
{
    QByteArray out;
    Put16(out, v);
    return out;
}

QByteArray Long(uint32_t v)
{
    QByteArray out;
    Put32(out, v);
    return out;
}

QByteArray Segment(uint8_t marker, const QByteArray &payload)
{
    QByteArray out;
    out.append(char(0xFF)).append(char(marker));
    // The big-endian length counts its own two bytes and the payload, but not the marker.
    const int length = int(payload.size()) + 2;
    out.append(char(length >> 8)).append(char(length & 0xFF));
    return out + payload;
}

} // namespace

QImage Upright(const QSize &Size, int Grain)
{
    QImage image(Size, QImage::Format_RGB32);
    const int w = Size.width(), h = Size.height();
    const QRgb quarters[4] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220),
                              qRgb(230, 210, 20)};
    // A fixed seed makes the same Size and Grain give the same pixels, and so the same file, on
    // every call.
    QRandomGenerator random(42);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Index bit 1 selects the lower half and bit 0 the right half; with an odd width the
            // middle column belongs to the right half.
            const QRgb base = quarters[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            if (Grain == 0) {
                line[x] = base;
                continue;
            }
            // One offset, from -Grain to Grain, shifts all three channels alike, and each result
            // is clamped to 0..255.
            const int n = int(random.bounded(2 * Grain + 1)) - Grain;
            line[x] = qRgb(qBound(0, qRed(base) + n, 255), qBound(0, qGreen(base) + n, 255),
                           qBound(0, qBlue(base) + n, 255));
        }
    }
    return image;
}

QImage Stored(const QImage &Upright, int Orientation)
{
    // Each the inverse of what the tag asks a reader to do.
    switch (Orientation) {
    case 2:
        return Upright.mirrored(true, false);
    case 3:
        return Upright.transformed(QTransform().rotate(180));
    case 4:
        return Upright.mirrored(false, true);
    case 5:
        return Upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    // Example: orientation 6 asks a reader to turn the image a quarter clockwise, so the picture
    // is stored turned a quarter counter-clockwise. A 400x300 upright picture is stored as
    // 300x400.
    case 6:
        return Upright.transformed(QTransform().rotate(-90));
    case 7:
        return Upright.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return Upright.transformed(QTransform().rotate(90));
    default:
        // Orientation 1, and any value outside 2 to 8, leaves the picture as it is.
        return Upright;
    }
}

QByteArray Exif(int Orientation)
{
    // Each ASCII value includes its terminating NUL, and that byte is counted in the entry's
    // count.
    const QByteArray make("NvkPhone\0", 9);
    const QByteArray model("NvkPhone 12 Pro\0", 16);
    // IFD0 at 8, then its data; the GPS directory after them.
    std::vector<TEntry> ifd0{
        {0x010F, kAscii, uint32_t(make.size()), make},
        {0x0110, kAscii, uint32_t(model.size()), model},
        {0x0112, kShort, 1, Short(uint16_t(Orientation))},
        {0x8825, kLong, 1, Long(0)},
    };
    // IFD0 is first built with a zero pointer only to measure its size. The pointer's value does
    // not change the length, so patching it keeps every offset right. With these two strings, IFD0
    // takes 54 bytes of table and 26 of data (9 padded to 10, plus 16), which puts the GPS
    // directory at 88.
    const uint32_t gpsOffset = 8 + uint32_t(Directory(ifd0, 8).size());
    ifd0[3].Value = Long(gpsOffset);
    const std::vector<TEntry> gps{
        {0x0000, kByte, 4, QByteArray("\x02\x02\x00\x00", 4)},
        {0x0001, kAscii, 2, QByteArray("N\0", 2)},
        {0x0002, kRational, 3, Rationals({{50, 1}, {37, 1}, {4512, 100}})},
        {0x0003, kAscii, 2, QByteArray("E\0", 2)},
        {0x0004, kRational, 3, Rationals({{3, 1}, {3, 1}, {5810, 100}})},
    };
    // The header is the byte order "II", the number 42 as "*\0", then IFD0's offset of 8.
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    tiff += Directory(ifd0, 8);
    tiff += Directory(gps, gpsOffset);
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray Jpeg(const QImage &Upright, int Orientation, int Quality, bool Progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(Quality);
    writer.setProgressiveScanWrite(Progressive);
    // A failed encode gives an empty array, with no metadata added.
    if (!writer.write(Stored(Upright, Orientation)))
        return {};
    // The identifier is followed by a NUL, 29 bytes in all, before the XML packet.
    const QByteArray xmp =
        QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"NvkPhone\"/></rdf:RDF>"
        "</x:xmpmeta>";
    // After the start of image, where phones put them.
    return bytes.left(2) + Segment(0xE1, Exif(Orientation)) + Segment(0xE1, xmp) +
           Segment(0xFE, "Photo prise au parc, 3 rue des Lilas") + bytes.mid(2);
}

QByteArray Heic(const QImage &Upright)
{
    heif_init(nullptr);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
        heif_error_Ok) {
        // The picture is stored turned as Stored does for orientation 6, and the
        // heif_orientation_rotate_90_cw option below tells a reader how to turn it back.
        const QImage stored = Stored(Upright, 6).convertToFormat(QImage::Format_RGB888);
        heif_image *image = nullptr;
        heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Rows are copied one at a time because both the plane's stride and the QImage's padded
        // scanlines can exceed the width times 3.
        for (int y = 0; y < stored.height(); ++y)
            memcpy(plane + y * stride, stored.constScanLine(y), size_t(stored.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 60);
        heif_encoding_options *options = heif_encoding_options_alloc();
        options->image_orientation = heif_orientation_rotate_90_cw;
        if (heif_context_encode_image(context, image, encoder, options, nullptr).code ==
            heif_error_Ok) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            // The lambda captures nothing, so it converts to the function pointer the API takes.
            // Its target is the out array passed to heif_context_write.
            writer.write = [](heif_context *, const void *data, size_t size, void *target) {
                static_cast<QByteArray *>(target)->append(static_cast<const char *>(data),
                                                          qsizetype(size));
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
            };
            heif_context_write(context, &writer, &out);
        }
        // These are released only on the path where an encoder was obtained; the context is freed
        // on both paths.
        heif_encoding_options_free(options);
        heif_image_release(image);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

} // namespace phonephoto
