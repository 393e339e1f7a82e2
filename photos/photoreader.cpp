/*
 * Decodes a photo's bytes into an upright image, scaled down to a long side and put in sRGB, or
 * into a French reason why it could not be. Read sniffs the format from the first bytes, hands
 * JPEG and PNG to Qt's image reader and HEIC to libheif, then converts the colour space of what
 * came back. Probe gives the upright size without decoding the pixels, and ReadHeif serves both
 * paths, stopping after the header when LongSide is -1. Failures are never thrown: each path fills
 * Problem and returns early.
 */
#include "photos/photoreader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace {

// libheif's objects, each freed by its own call.
struct THeifFree {
    // One deleter with an overload per libheif type, chosen by the pointer type, so every THeif
    // below releases its object with the matching call.
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};
// Scoped owners, so that each early return in ReadHeif still frees the context, handle, options
// and image already obtained.
template <typename T>
using THeif = std::unique_ptr<T, THeifFree>;

// libheif loads its decoders, plugins on Debian 13, once for the process.
void InitHeif()
{
    // A function-local static is initialised exactly once, even when several threads read photos
    // at the same time, so heif_init runs a single time.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

// The reason keeps libheif's own message after a fixed French prefix.
QString HeifProblem(const heif_error &error)
{
    return QStringLiteral("HEIC illisible : ") + QString::fromUtf8(error.message);
}

} // namespace

// The signatures are checked in order on whatever Head holds. A Head shorter than 12 bytes can
// only match JPEG or PNG; Read passes 16 bytes, more than any test needs.
QString TPhotoReader::FormatOf(const QByteArray &Head)
{
    if (Head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("JPEG");
    if (Head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return QStringLiteral("PNG");
    // An ISO base media file whose brand is one of HEIF's.
    if (Head.size() >= 12 && Head.mid(4, 4) == "ftyp") {
        // Only the major brand, the four bytes after "ftyp", is compared. A file that lists a HEIF
        // brand only among its compatible brands is not recognised.
        static const QByteArray brands[] = {"heic", "heix", "hevc", "hevx",
                                            "heim", "heis", "mif1", "msf1"};
        const QByteArray brand = Head.mid(8, 4);
        for (const QByteArray &known : brands) {
            if (brand == known)
                return QStringLiteral("HEIC");
        }
    }
    return {};
}

bool TPhotoReader::CompleteJpeg(const QByteArray &Data)
{
    // The coded data of a scan never holds 0xFF followed by a marker of its
    // own, so the last start of scan is the image's last, and an image that
    // was written whole ends it with an end of image. A photo cut short
    // would otherwise be decoded grey where it is missing, and sent.
    const qsizetype scan = Data.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    // The end marker found at or after the last scan start can never sit at that position itself,
    // so the test is true exactly when one follows. Bytes after the end marker do not matter, and
    // data with no scan start at all is refused.
    return scan >= 0 && Data.indexOf(QByteArrayView("\xFF\xD9", 2), scan) > scan;
}

// Example: 4032 x 3024 with LongSide 1600 gives 1600 x 1200, while 800 x 600 is returned
// unchanged. The floor of 1 x 1 keeps an extreme shape from losing a side: 100000 x 1 would scale
// to 1600 x 0 and becomes 1600 x 1.
QSize TPhotoReader::Fit(const QSize &Size, int LongSide)
{
    if (LongSide <= 0 || (Size.width() <= LongSide && Size.height() <= LongSide))
        return Size;
    return Size.scaled(LongSide, LongSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The format is always stored on the result, even when reading failed, and only a photo read
// without a problem goes through colour conversion.
TPhotoReader::TPixels TPhotoReader::Read(const QByteArray &Data, int LongSide)
{
    const QString format = FormatOf(Data.left(16));
    if (format.isEmpty()) {
        TPixels pixels;
        pixels.Problem = QStringLiteral("n'est pas une photo JPEG, PNG ou HEIC");
        return pixels;
    }
    TPixels pixels = format == QLatin1String("HEIC") ? ReadHeif(Data, LongSide)
                                                     : ReadWithQt(Data, LongSide, format);
    pixels.Format = format;
    if (!pixels.Problem.isEmpty())
        return pixels;
    // Colours go out in sRGB: a photo with another profile (a phone's
    // Display P3, Adobe RGB) is converted, one without any is taken as sRGB.
    const QColorSpace space = pixels.Image.colorSpace();
    // Only RGB images that are not indexed are converted. Greyscale and indexed images keep
    // whatever colour space they carry.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb) &&
        pixels.Image.format() != QImage::Format_Indexed8 &&
        pixels.Image.pixelFormat().colorModel() == QPixelFormat::RGB)
        pixels.Image.convertToColorSpace(QColorSpace::SRgb);
    return pixels;
}

// No pixels are decoded. For HEIC the header read stops after the size check; otherwise Qt guesses
// the format from the content, and an unreadable photo leaves Original invalid with no Problem
// set.
TPhotoReader::TPixels TPhotoReader::Probe(const QByteArray &Data)
{
    TPixels pixels;
    pixels.Format = FormatOf(Data.left(16));
    if (pixels.Format == QLatin1String("HEIC"))
        return ReadHeif(Data, -1);
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The rotate-90 bit is set for the orientations that swap width and height. Example: a 4032 x
    // 3024 JPEG tagged to turn by 90 degrees gets Original 3024 x 4032.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    pixels.Original = turned ? stored.transposed() : stored;
    return pixels;
}

TPhotoReader::TPixels TPhotoReader::ReadWithQt(const QByteArray &Data, int LongSide,
                                               const QString &Format)
{
    TPixels pixels;
    // A truncated JPEG is refused before any decoding, because Qt would otherwise decode it with
    // the missing part filled in.
    if (Format == QLatin1String("JPEG") && !CompleteJpeg(Data)) {
        pixels.Problem = QStringLiteral("illisible : la photo est incomplète");
        return pixels;
    }
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    // The format is named in lower case ("jpeg", "png"), so the handler is fixed rather than
    // guessed.
    QImageReader reader(&buffer, Format.toLatin1().toLower());
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        pixels.Problem = QStringLiteral("illisible : ") + reader.errorString();
        return pixels;
    }
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    pixels.Original = turned ? stored.transposed() : stored;
    // wanted is computed in the stored orientation, the one setScaledSize is given.
    const QSize wanted = Fit(stored, LongSide);
    // Only JPEG is asked to decode at the reduced size; a PNG is decoded whole and scaled
    // afterwards.
    const bool scaledByReader = wanted != stored && Format == QLatin1String("JPEG");
    // The pixel bound only applies when the full size is decoded. A 20000 x 15000 JPEG (300
    // million pixels) passes with LongSide 1600, being decoded near 1600 x 1200, but is refused
    // with LongSide 0.
    if (!scaledByReader && qint64(stored.width()) * stored.height() > kMaxPixels) {
        pixels.Problem = QStringLiteral("est trop grande (%1 x %2 pixels)")
                             .arg(stored.width())
                             .arg(stored.height());
        return pixels;
    }
    if (scaledByReader)
        reader.setScaledSize(wanted);
    // The bound is Qt's against decompression bombs: what is decoded here
    // is at most kMaxPixels, in 4 bytes each.
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull()) {
        pixels.Problem = QStringLiteral("illisible : ") + reader.errorString();
        return pixels;
    }
    // The decoded image is already upright, so it is fitted on its own size: a turned 4032 x 3024
    // photo comes out 3024 x 4032 and is scaled to 1200 x 1600.
    if (!scaledByReader && wanted != stored) {
        const QSize upright = Fit(image.size(), LongSide);
        image = image.scaled(upright, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    pixels.Image = std::move(image);
    return pixels;
}

TPhotoReader::TPixels TPhotoReader::ReadHeif(const QByteArray &Data, int LongSide)
{
    TPixels pixels;
    InitHeif();
    THeif<heif_context> context(heif_context_alloc());
    // The context reads Data's bytes in place instead of copying them, so Data must stay alive
    // until the context is freed at return; it does, since it is a parameter.
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), Data.constData(),
                                                                  size_t(Data.size()), nullptr);
    if (error.code != heif_error_Ok) {
        pixels.Problem = HeifProblem(error);
        return pixels;
    }
    heif_image_handle *handleOut = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &handleOut);
    // The handle is owned before the error test, so one returned alongside an error is still
    // released; a null handle is simply not freed.
    THeif<heif_image_handle> handle(handleOut);
    if (error.code != heif_error_Ok) {
        pixels.Problem = HeifProblem(error);
        return pixels;
    }
    // The handle's size is the image's once its rotation is applied.
    const QSize size(heif_image_handle_get_width(handle.get()),
                     heif_image_handle_get_height(handle.get()));
    // The product is taken in 64 bits: 50000 x 50000 would overflow an int. An empty size is
    // refused along with an oversized one.
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels) {
        pixels.Problem =
            QStringLiteral("est trop grande (%1 x %2 pixels)").arg(size.width()).arg(size.height());
        return pixels;
    }
    pixels.Original = size;
    // LongSide -1 is Probe's request: the size is known, so nothing is decoded.
    if (LongSide < 0)
        return pixels;
    // A photo with an alpha channel is decoded to RGBA, so that its transparency reaches the
    // image.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    THeif<heif_decoding_options> options(heif_decoding_options_alloc());
    heif_image *imageOut = nullptr;
    error = heif_decode_image(handle.get(), &imageOut, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              options.get());
    THeif<heif_image> image(imageOut);
    if (error.code != heif_error_Ok) {
        pixels.Problem = HeifProblem(error);
        return pixels;
    }
    int stride = 0;
    const uint8_t *plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The plane and its size are checked before being wrapped, because a null plane or a zero side
    // cannot make a valid QImage.
    if (!plane || width <= 0 || height <= 0) {
        pixels.Problem = QStringLiteral("HEIC illisible : pas d'image décodée");
        return pixels;
    }
    // The view only borrows libheif's pixels, which are freed when image goes out of scope. Both
    // branches below produce an image that owns its own copy.
    const QImage view(plane, width, height, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const QSize wanted = Fit(view.size(), LongSide);
    pixels.Image = wanted == view.size()
                       ? view.copy()
                       : view.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The photo's colour profile, when it carries one as ICC data.
    const heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle.get());
    // Only ICC profiles are read. Any other colour description leaves the colour space unset, so
    // Read does not convert the image.
    if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
        // The buffer is sized by libheif and filled by it; an empty profile, or a failed read,
        // leaves the image without a colour space.
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle.get())),
                       Qt::Uninitialized);
        if (!icc.isEmpty() &&
            heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
            pixels.Image.setColorSpace(QColorSpace::fromIccProfile(icc));
    }
    return pixels;
}
