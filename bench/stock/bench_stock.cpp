// The stock window's figures, headless unless QT_QPA_PLATFORM says
// otherwise, on photos as a phone takes them (4032 x 3024 JPEGs of 3 to
// 5 MB stored sideways with a GPS position, and a HEIC): the read of a
// 40-car stock whose folders hold 400 photos, the table shown, the
// thumbnails after it (and the longest the window's thread went without
// answering meanwhile); the upload copy of one photo of each kind on one
// core, a 10-photo car's copies on two, the bytes sent against the
// originals; and the preparation of one car of 10 photos against the
// practice site, in-process, split into the page waits, the site's answers
// to the photos, the pauses and the tool's own work.
#include "app/frmmain.h"
#include "app/tapplication.h"
#include "keys/keyplatform.h"
#include "keys/qtkeyplatform.h"
#include "photos/photocopier.h"
#include "practice/phonephoto.h"
#include "practice/practicesite.h"
#include "stock/advertiserprofile.h"
#include "stock/stockfile.h"
#include "stockwindow/stockmodel.h"
#include "stockwindow/stockwindow.h"
#include "stockwindow/thumbnailloader.h"
#include "waits/waitaccount.h"
#include "workflows/adworkflows.h"
#include "workflows/carpreparation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sched.h>

namespace {

// With --quick (the test suite's run), 3 cars of 2 photos, smaller
// photos, and a car of 2 photos prepared.
int kCars = 40;
int kPhotosPerCar = 10;
int kPreparedPhotos = 10;
QSize kPhone(3024, 4032);

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The phone's photos, a few distinct ones: three JPEGs held upright and
// stored sideways, of 3 to 5 MB as a phone's grain makes them, and a HEIC
// where libheif encodes one, of about an iPhone's weight (1.5 to 3 MB: the
// decoder's time grows with the bytes it reads).
QList<QByteArray> PhonePhotos()
{
    QList<QByteArray> photos;
    for (int i = 0; i < 3; ++i)
        photos.append(phonephoto::Jpeg(phonephoto::Upright(kPhone, 14 + 2 * i), i == 1 ? 8 : 6));
    if (const QByteArray heic = phonephoto::Heic(phonephoto::Upright(kPhone, 5)); !heic.isEmpty())
        photos.append(heic);
    return photos;
}

QString Name(const QByteArray &photo, int n)
{
    return QStringLiteral("IMG_%1.%2")
        .arg(n, 4, 10, QLatin1Char('0'))
        .arg(photo.startsWith("\xFF\xD8") ? QStringLiteral("jpg") : QStringLiteral("HEIC"));
}

// The stock's folders hold links to the same few photos; the first car's
// are JPEGs of their own (a byte after each photo's end), so that its ten
// copies are ten.
QString MakeStock(const QString &folder, const QList<QByteArray> &photos)
{
    QDir().mkpath(folder + QStringLiteral("/originals"));
    for (int i = 0; i < photos.size(); ++i)
        Write(folder + QStringLiteral("/originals/") + Name(photos[i], i), photos[i]);
    QByteArray csv =
        "\xEF\xBB\xBFréférence;titre;description;prix;année;kilométrage;carburant;boîte\r\n";
    for (int car = 1; car <= kCars; ++car) {
        const QString reference = QStringLiteral("VO-%1").arg(car, 4, 10, QLatin1Char('0'));
        const QString carFolder = folder + QStringLiteral("/photos/") + reference;
        QDir().mkpath(carFolder);
        for (int n = 1; n <= kPhotosPerCar; ++n) {
            const int kind = (n - 1) % int(car == 1 ? 3 : photos.size());
            const QString path = carFolder + QLatin1Char('/') + Name(photos[kind], n);
            if (car == 1)
                Write(path, photos[kind] + QByteArray(1, char(n)));
            else
                QFile::link(folder + QStringLiteral("/originals/") + Name(photos[kind], kind),
                            path);
        }
        csv += QStringLiteral("%1;Renault Clio V %2;Très bon état;12 990 €;2019;45 200 km;Essence;"
                              "Manuelle\r\n")
                   .arg(reference)
                   .arg(car)
                   .toUtf8();
    }
    QFile file(folder + QStringLiteral("/stock.csv"));
    file.open(QIODevice::WriteOnly);
    file.write(csv);
    return file.fileName();
}

// The median time of one upload copy of Photo, made anew each time, in a
// run of this program kept to one core from its start (Qt scales images
// on threads of its own, which would take the other).
double CopyMs(const QString &path, const QString &folder, const QString &cacheFolder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--copy-on-one-core"), path, folder, cacheFolder});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        std::printf("copy failed: %s\n", child.readAllStandardError().constData());
        return -1;
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

double CopyOnThisCoreMs(const QString &path, const QString &folder, const QString &cacheFolder)
{
    QList<double> times;
    for (int run = 0; run < 5; ++run) {
        QDir(cacheFolder).removeRecursively();
        TPhotoCache cache(cacheFolder);
        QElapsedTimer time;
        time.start();
        const TUploadCopy copy = TPhotoCopier::Make(path, folder, 1600, cache);
        times.append(time.nsecsElapsed() / 1e6);
        if (!copy.Problem.isEmpty()) {
            std::printf("copy failed: %s\n", qPrintable(copy.Problem));
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--copy-on-one-core") {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        sched_setaffinity(0, sizeof one, &one);
        QCoreApplication app(argc, argv);
        const double ms =
            CopyOnThisCoreMs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]));
        std::printf("%.1f\n", ms);
        return ms < 0 ? 1 : 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "--quick") {
        kCars = 3;
        kPhotosPerCar = 2;
        kPreparedPhotos = 2;
        kPhone = QSize(1512, 2016);
    }
    practice::PracticeSite site;
    const int port = site.start(0);
    QTemporaryDir home;
    for (const char *variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, (home.path() + '/' + variable).toLocal8Bit());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--proxy-server=http://127.0.0.1:" + QByteArray::number(port));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TApplication::PrepareEnvironment();
    TApplication app(argc, argv);
    const QList<QByteArray> photos = PhonePhotos();
    const QString stockFolder = home.path() + QStringLiteral("/stock");
    const QString stockPath = MakeStock(stockFolder, photos);
    QStringList sizes;
    for (const QByteArray &photo : photos)
        sizes.append(QString::number(photo.size() / 1024));
    std::printf("platform: %s; %d cars, %d photos of %d x %d, %s KiB\n",
                qPrintable(QGuiApplication::platformName()), kCars, kCars * kPhotosPerCar,
                kPhone.width(), kPhone.height(), qPrintable(sizes.join(QStringLiteral(", "))));

    // The upload copies: one of each kind on one core, then a car's ten on
    // the copier's two threads.
    const QString cacheFolder = home.path() + QStringLiteral("/bench-cache");
    const double jpegMs = CopyMs(stockFolder + QStringLiteral("/originals/") + Name(photos[0], 0),
                                 stockFolder, cacheFolder);
    const double heicMs =
        photos.size() > 3 ? CopyMs(stockFolder + QStringLiteral("/originals/") + Name(photos[3], 3),
                                   stockFolder, cacheFolder)
                          : -1;
    std::printf("copy:        %7.1f ms for a phone JPEG, %.1f ms for a HEIC (one core, median "
                "of 5)\n",
                jpegMs, heicMs);

    QElapsedTimer time;
    time.start();
    const TStock stock = TStockFile::Read(stockPath);
    std::printf("read:        %7.1f ms (%lld cars, %lld problems)\n", time.nsecsElapsed() / 1e6,
                static_cast<long long>(stock.Cars.size()),
                static_cast<long long>(stock.Problems.size()));
    {
        TQtKeyPlatform keyboard;
        SetCurrentKeyPlatform(&keyboard);
        TForm1 form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;

        // From the user's open to the table drawn: the read, the model, the
        // window laid out and painted.
        int thumbnails = 0;
        qint64 longestGap = 0;
        QElapsedTimer gap;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, gap.restart()); });
        time.restart();
        form.OpenStock(stockPath);
        TStockWindow *window = form.StockWindow();
        QObject::connect(&window->Model(), &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex &from) {
                             if (from.column() == TStockModel::Photo)
                                 ++thumbnails;
                         });
        QCoreApplication::processEvents();
        window->repaint();
        std::printf("table shown: %7.1f ms\n", time.nsecsElapsed() / 1e6);
        gap.start();
        beat.start(5);
        while (thumbnails < kCars && time.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        beat.stop();
        std::printf("thumbnails:  %7.1f ms after the open (%d), the window's thread at most "
                    "%lld ms without answering meanwhile\n",
                    time.nsecsElapsed() / 1e6, thumbnails, static_cast<long long>(longestGap));

        // The first car's copies, made on the copier's two threads.
        TStockCar car = stock.Cars.front();
        car.Photos = car.Photos.mid(0, kPreparedPhotos);
        QDir(cacheFolder).removeRecursively();
        TPhotoCache cache(cacheFolder);
        TPhotoCopier copier(nullptr, &cache);
        time.restart();
        copier.Request(car.Photos, stock.Folder);
        copier.WaitForDone();
        QCoreApplication::processEvents();
        const double carCopiesMs = time.nsecsElapsed() / 1e6;
        TPhotoUpload upload;
        upload.Scope.Folder = cache.Folder();
        qint64 sent = 0;
        qint64 originals = 0;
        for (const QString &photo : car.Photos) {
            const TUploadCopy *copy = copier.Find(photo);
            if (!copy || copy->Path.isEmpty())
                return 1;
            upload.Files.append(copy->Path);
            upload.Names.append(QFileInfo(photo).fileName());
            upload.Sizes.append(TUploadCopy::SizeText(copy->Size, copy->Bytes));
            sent += copy->Bytes;
            originals += copy->OriginalBytes;
        }
        upload.Scope.Files = upload.Files;
        std::printf("car copies:  %7.1f ms for %lld JPEGs on 2 threads, so %.1f s for a "
                    "400-photo stock (each HEIC %.1f s more on one thread); sent %lld KiB "
                    "against %lld KiB (1/%.1f)\n",
                    carCopiesMs, static_cast<long long>(car.Photos.size()),
                    carCopiesMs / double(car.Photos.size()) * 400 / 1000, heicMs / 1000,
                    static_cast<long long>(sent / 1024), static_cast<long long>(originals / 1024),
                    double(originals) / double(std::max<qint64>(sent, 1)));

        // That car prepared and validated by the tool, at the site's pace.
        TCarPreparation preparation(form.Workflows().FormSteps(), nullptr);
        const int64_t waitedBefore = TWaitAccount::TotalNanoseconds();
        const int64_t tripsBefore = TWaitAccount::RoundTripNanoseconds();
        time.restart();
        const TCarOutcome outcome = preparation.Prepare(car, TAdvertiserProfile(), upload, true,
                                                        QStringLiteral("Véhicule 1 sur 1"));
        const double wallMs = time.nsecsElapsed() / 1e6;
        const double waitedMs = (TWaitAccount::TotalNanoseconds() - waitedBefore) / 1e6;
        const double tripMs = (TWaitAccount::RoundTripNanoseconds() - tripsBefore) / 1e6;
        const double answersMs = outcome.AnswersMs;
        std::printf(
            "prepare:     %7.0f ms for a car of %lld photos (%s): the site's answers to the "
            "photos %.0f ms, other page waits %.0f ms, pauses 0 ms (a fixed 5 s a photo was "
            "%.0f ms), answers to the tool's calls %.0f ms, the tool's own work %.0f ms; "
            "beyond the site's answers %.0f ms\n",
            wallMs, static_cast<long long>(car.Photos.size()),
            outcome.Kind == TCarOutcome::TKind::Validated ? "validated" : "not validated",
            answersMs, waitedMs - answersMs, 5000.0 * car.Photos.size(), tripMs,
            wallMs - waitedMs - tripMs, wallMs - answersMs);
        SetCurrentKeyPlatform(nullptr);
        if (thumbnails < kCars || outcome.Kind != TCarOutcome::TKind::Validated)
            return 1;
    }
    site.stop();
    return 0;
}
