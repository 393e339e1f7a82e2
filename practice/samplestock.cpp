// nvk-sample-stock SOURCE DESTINATION
//
// Makes the practice site's sample stock in DESTINATION: the files of
// SOURCE (the stock file and the photos kept in the tree), and the photos
// of its phone car, VO-2406, as a phone makes them: large, stored sideways
// with an orientation tag, a GPS position and the phone's make, and a HEIC
// where this build's libheif can encode one. They are made at build time
// rather than kept in the tree, where they would weigh megabytes.

#include "practice/phonephoto.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: nvk-sample-stock SOURCE DESTINATION\n");
        return 2;
    }
    const QString source = QFile::decodeName(argv[1]);
    const QString destination = QFile::decodeName(argv[2]);
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = destination + path.mid(source.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(path, target)) {
            std::fprintf(stderr, "nvk-sample-stock: cannot copy %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString phone = destination + QStringLiteral("/photos/VO-2406");
    QDir().mkpath(phone);
    // Two photos held upright, stored sideways; one held level.
    const QImage upright = phonephoto::Upright(QSize(3024, 4032), 6);
    const QImage level = phonephoto::Upright(QSize(4032, 3024), 6);
    bool written = Write(phone + QStringLiteral("/IMG_0001.jpg"), phonephoto::Jpeg(upright, 6)) &&
                   Write(phone + QStringLiteral("/IMG_0002.jpg"), phonephoto::Jpeg(upright, 8)) &&
                   Write(phone + QStringLiteral("/IMG_0003.jpg"), phonephoto::Jpeg(level, 1));
    if (const QByteArray heic = phonephoto::Heic(phonephoto::Upright(QSize(1512, 2016), 6));
        !heic.isEmpty())
        written = written && Write(phone + QStringLiteral("/IMG_0004.HEIC"), heic);
    if (!written) {
        std::fprintf(stderr, "nvk-sample-stock: cannot write the phone car's photos\n");
        return 1;
    }
    return 0;
}
