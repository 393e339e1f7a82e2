// The upload copies: photos as phones and cameras make them (turned by an
// EXIF tag, with a GPS position, progressive, CMYK, transparent, larger
// than Qt decodes whole, cut short, HEIC) go out upright, scaled, as bare
// JPEGs; the cache keeps them within its bound and makes them anew when a
// photo changes; a file outside the stock's folder is never copied.

#include "photos/photocache.h"
#include "photos/photocopier.h"
#include "photos/photoreader.h"
#include "photos/uploadcopy.h"
#include "practice/phonephoto.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <vector>

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tags exiftool finds in a file, by group:name, the file's own facts
// (its size, its dates, the JPEG's coding) left out.
QStringList Metadata(const QString &path)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"), path});
    if (!exiftool.waitForFinished(30000) || exiftool.exitCode() != 0)
        return {QStringLiteral("exiftool failed: ") +
                QString::fromUtf8(exiftool.readAllStandardError())};
    const QJsonObject tags =
        QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array().first().toObject();
    QStringList found;
    for (auto tag = tags.begin(); tag != tags.end(); ++tag) {
        const QString group = tag.key().section(QLatin1Char(':'), 0, 0);
        if (group == QLatin1String("SourceFile") || group == QLatin1String("ExifTool") ||
            group == QLatin1String("System") || group == QLatin1String("File") ||
            group == QLatin1String("JFIF") || group == QLatin1String("Composite"))
            continue;
        found.append(tag.key());
    }
    // A comment is a File tag to exiftool.
    if (tags.contains(QLatin1String("File:Comment")))
        found.append(QStringLiteral("File:Comment"));
    return found;
}

// The colour of the copy's four quarters, read near their centres, as the
// phone's picture has them upright: red, green, blue, yellow.
QString Quarters(const QImage &image)
{
    QString names;
    const int w = image.width(), h = image.height();
    for (const QPoint &at : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                             QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
        const QColor c = image.pixelColor(at);
        names += c.red() > 150 && c.green() > 150 ? QLatin1Char('Y')
                 : c.red() > 150                  ? QLatin1Char('R')
                 : c.green() > 150                ? QLatin1Char('G')
                 : c.blue() > 150                 ? QLatin1Char('B')
                                                  : QLatin1Char('?');
    }
    return names;
}

// A JPEG written by libjpeg itself, a line at a time as Fill gives it, as
// other software than Qt writes them.
QByteArray LibjpegJpeg(const QSize &size, int components, J_COLOR_SPACE space, int quality,
                       const std::function<void(int y, std::vector<unsigned char> &line)> &fill)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> line(size_t(size.width()) * size_t(components));
    while (info.next_scanline < info.image_height) {
        fill(int(info.next_scanline), line);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
}

// A CMYK JPEG as a press's software writes it, flat quarters again; its
// inks are stored inverted, as Adobe's are (255 is no ink).
QByteArray CmykJpeg(const QSize &size)
{
    const unsigned char inks[4][4] = {
        {255, 20, 20, 255}, {20, 255, 20, 255}, {20, 20, 255, 255}, {255, 255, 0, 255}};
    return LibjpegJpeg(size, 4, JCS_CMYK, 90, [&](int y, std::vector<unsigned char> &line) {
        for (int x = 0; x < size.width(); ++x) {
            const unsigned char *ink =
                inks[(y >= size.height() / 2 ? 2 : 0) + (x >= size.width() / 2 ? 1 : 0)];
            std::copy(ink, ink + 4, line.begin() + x * 4);
        }
    });
}

// A flat grey JPEG far larger than Qt decodes whole.
QByteArray HugeJpeg(const QSize &size)
{
    return LibjpegJpeg(size, 3, JCS_RGB, 50, [](int, std::vector<unsigned char> &line) {
        std::fill(line.begin(), line.end(), 128);
    });
}

class PhotosTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stock.isValid());
        ASSERT_TRUE(cacheFolder.isValid());
    }

    // The original written in the stock's folder, copied at LongSide.
    TUploadCopy Copy(const QString &name, const QByteArray &bytes, int longSide = 1600)
    {
        const QString path = stock.filePath(name);
        Write(path, bytes);
        return TPhotoCopier::Make(path, stock.path(), longSide, cache);
    }

    QTemporaryDir stock;
    QTemporaryDir cacheFolder;
    TPhotoCache cache{cacheFolder.path()};
};

// Each EXIF orientation a camera writes: the copy is upright (a phone's
// picture held upright is taller than wide), scaled to the long side, and
// bare of the EXIF block, its GPS position, the XMP packet and the comment;
// the original is left as it was, byte for byte.
TEST_F(PhotosTest, EachOrientationGoesOutUprightAndBare)
{
    const QImage upright = phonephoto::Upright(QSize(900, 1200));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray original = phonephoto::Jpeg(upright, orientation);
        const QString name = QStringLiteral("IMG_%1.jpg").arg(orientation);
        const TUploadCopy copy = Copy(name, original, 1024);
        ASSERT_TRUE(copy.Problem.isEmpty()) << qPrintable(copy.Problem);
        EXPECT_EQ(copy.OriginalSize, QSize(900, 1200));
        EXPECT_EQ(copy.Size, QSize(768, 1024));
        const QImage sent(copy.Path);
        EXPECT_EQ(sent.size(), QSize(768, 1024));
        EXPECT_EQ(Quarters(sent), QStringLiteral("RGBY"));
        EXPECT_EQ(Read(stock.filePath(name)), original);
        if (orientation == 6) {
            // The original carries what the copy must not.
            const QStringList before = Metadata(stock.filePath(name));
            EXPECT_TRUE(before.contains(QStringLiteral("GPS:GPSLatitude")))
                << qPrintable(before.join(' '));
            EXPECT_TRUE(before.contains(QStringLiteral("IFD0:Orientation")));
            EXPECT_TRUE(before.contains(QStringLiteral("File:Comment")));
        }
        EXPECT_EQ(Metadata(copy.Path), QStringList());
    }
}

// Photos as other software makes them: each comes out as a bare, upright
// JPEG of the right size, or is the car's problem, said with its name.
TEST_F(PhotosTest, PhotosOfEveryKindAreCopiedOrSaidUnreadable)
{
    const QImage upright = phonephoto::Upright(QSize(1200, 900));
    QImage transparent(400, 300, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        transparent.save(&buffer, "PNG");
    }
    const QByteArray full = phonephoto::Jpeg(upright, 1);
    const struct {
        const char *Name;
        QByteArray Bytes;
        int LongSide;
        QSize Size; // of the copy; empty: the car's problem
        const char *Quarters;
        const char *Problem;
    } cases[] = {
        {"progressive.jpg", phonephoto::Jpeg(upright, 8, 90, true), 1600, QSize(1200, 900), "", ""},
        {"cmyk.jpg", CmykJpeg(QSize(800, 600)), 1600, QSize(800, 600), "RGBY", ""},
        {"transparent.png", png, 1600, QSize(400, 300), "", ""},
        {"huge.jpg", HugeJpeg(QSize(16384, 12300)), 1600, QSize(1600, 1201), "", ""},
        {"huge-originale.jpg", HugeJpeg(QSize(16384, 12300)), 0, QSize(), "",
         "huge-originale.jpg est trop grande (16384 x 12300 pixels)"},
        {"original.jpg", full, 0, QSize(1200, 900), "RGBY", ""},
        {"truncated.jpg", full.left(full.size() / 2), 1600, QSize(), "",
         "truncated.jpg illisible : la photo est incomplète"},
        {"notes.jpg", QByteArray("Véhicule révisé\n"), 1600, QSize(), "",
         "notes.jpg n'est pas une photo JPEG, PNG ou HEIC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TUploadCopy copy = Copy(QString::fromLatin1(c.Name), c.Bytes, c.LongSide);
        if (!c.Size.isValid()) {
            EXPECT_EQ(copy.Problem, QString::fromUtf8(c.Problem));
            EXPECT_TRUE(copy.Path.isEmpty());
            continue;
        }
        ASSERT_TRUE(copy.Problem.isEmpty()) << qPrintable(copy.Problem);
        const QImage sent(copy.Path);
        EXPECT_EQ(sent.size(), c.Size);
        EXPECT_EQ(Read(copy.Path).left(3), QByteArray("\xFF\xD8\xFF"));
        EXPECT_FALSE(sent.hasAlphaChannel());
        if (*c.Quarters) {
            EXPECT_EQ(Quarters(sent), QLatin1String(c.Quarters));
        }
        if (QByteArray(c.Name) == "transparent.png") {
            EXPECT_EQ(sent.pixelColor(200, 150), QColor(Qt::white));
        }
        if (QByteArray(c.Name) == "progressive.jpg") {
            EXPECT_EQ(Quarters(sent), QStringLiteral("RGBY"));
        }
        EXPECT_EQ(Metadata(copy.Path), QStringList());
    }
    // Nothing is kept of a photo that could not be copied.
    EXPECT_EQ(QDir(cacheFolder.path()).entryList(QDir::Files).size(), 5);
}

// A phone's HEIC, stored turned with its rotation box, comes out as an
// upright JPEG; its rotation is applied once.
TEST_F(PhotosTest, HeicGoesOutAsAnUprightJpeg)
{
    const QByteArray heic = phonephoto::Heic(phonephoto::Upright(QSize(600, 800)));
    ASSERT_FALSE(heic.isEmpty()) << "this libheif encodes no HEIC";
    const TUploadCopy copy = Copy(QStringLiteral("IMG_0042.HEIC"), heic);
    ASSERT_TRUE(copy.Problem.isEmpty()) << qPrintable(copy.Problem);
    EXPECT_EQ(copy.Format, QStringLiteral("HEIC"));
    EXPECT_EQ(copy.OriginalSize, QSize(600, 800));
    const QImage sent(copy.Path);
    EXPECT_EQ(sent.size(), QSize(600, 800));
    EXPECT_EQ(Quarters(sent), QStringLiteral("RGBY"));
    EXPECT_EQ(Metadata(copy.Path), QStringList());
}

// The cache holds at most its limit, the least recently used copies going
// first; a photo that changes gets a new copy, and one whose copy went is
// copied again. A photo outside the stock's folder (a link out of it) is
// never read nor copied.
TEST_F(PhotosTest, TheCacheKeepsItsBoundAndFollowsThePhotos)
{
    const QImage upright = phonephoto::Upright(QSize(800, 600), 20);
    const qint64 copyBytes = TUploadCopy::Encode(upright).size();
    TPhotoCache small(cacheFolder.path() + QStringLiteral("/small"), copyBytes * 3 + copyBytes / 2);
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        const QString path = stock.filePath(QStringLiteral("car-%1.jpg").arg(i));
        Write(path, phonephoto::Jpeg(phonephoto::Upright(QSize(800, 600), 20 + i), 1));
        const TUploadCopy copy = TPhotoCopier::Make(path, stock.path(), 1600, small);
        ASSERT_TRUE(copy.Problem.isEmpty()) << qPrintable(copy.Problem);
        paths.append(copy.Path);
    }
    qint64 held = 0;
    const QFileInfoList left = QDir(small.Folder()).entryInfoList(QDir::Files);
    for (const QFileInfo &info : left)
        held += info.size();
    EXPECT_LE(held, small.Limit());
    EXPECT_GE(left.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(paths[0]));
    EXPECT_TRUE(QFileInfo::exists(paths[4]));

    // The photo changed: a copy of its new content, under a new name.
    const QString car = stock.filePath(QStringLiteral("car-4.jpg"));
    Write(car, phonephoto::Jpeg(phonephoto::Upright(QSize(600, 800)), 6));
    const TUploadCopy changed = TPhotoCopier::Make(car, stock.path(), 1600, small);
    EXPECT_NE(changed.Path, paths[4]);
    EXPECT_EQ(QImage(changed.Path).size(), QSize(600, 800));
    // Its copy gone, it is made again; the same settings, the same name.
    ASSERT_TRUE(QFile::remove(changed.Path));
    EXPECT_EQ(TPhotoCopier::Make(car, stock.path(), 1600, small).Path, changed.Path);
    EXPECT_TRUE(QFileInfo::exists(changed.Path));

    // A link out of the stock's folder, to a photo and to a file of the
    // user's: neither is read.
    QTemporaryDir elsewhere;
    Write(elsewhere.filePath(QStringLiteral("private.jpg")), phonephoto::Jpeg(upright, 1));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("private.jpg")),
                            stock.filePath(QStringLiteral("link.jpg"))));
    const int before = int(QDir(cacheFolder.path()).entryList(QDir::Files).size());
    const TUploadCopy outside =
        TPhotoCopier::Make(stock.filePath(QStringLiteral("link.jpg")), stock.path(), 1600, cache);
    EXPECT_EQ(outside.Problem, QStringLiteral("link.jpg ne peut pas être lu : outside the folder"));
    EXPECT_EQ(QDir(cacheFolder.path()).entryList(QDir::Files).size(), before);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
