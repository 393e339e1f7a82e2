// The stock window's figures, headless unless QT_QPA_PLATFORM says
// otherwise: the read of a 40-car stock whose rows name 400 photos, the
// table shown, the thumbnails after it (and the longest the window's thread
// went without answering meanwhile), and the preparation of one car against
// the practice site, in-process, split into the site's answers, the photo
// step's specified pauses and the tool's own work.
#include "app/frmmain.h"
#include "app/tapplication.h"
#include "keys/keyplatform.h"
#include "keys/qtkeyplatform.h"
#include "practice/practicesite.h"
#include "stock/advertiserprofile.h"
#include "stock/stockfile.h"
#include "stockwindow/stockmodel.h"
#include "stockwindow/stockwindow.h"
#include "stockwindow/thumbnailloader.h"
#include "waits/waitaccount.h"
#include "workflows/adworkflows.h"
#include "workflows/carpreparation.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// With --quick (the test suite's run), 3 cars of 2 photos, and a car of one
// photo prepared.
int kCars = 40;
int kPhotosPerCar = 10;
int kPreparedPhotos = 3;

// A photo as a dealer's camera gives it, 1600 x 1200.
QByteArray CameraPhoto()
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(60, 60, 70));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(180, 30, 40));
    painter.drawRoundedRect(300, 600, 1000, 300, 80, 80);
    painter.end();
    // Grain, as a real photo has: JPEG compresses it far less than flat
    // colours, so the file weighs what a camera's does.
    QRandomGenerator grain(1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = int(grain.bounded(48)) - 24;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                           std::clamp(qBlue(p) + d, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QString MakeStock(const QString &folder)
{
    const QByteArray photo = CameraPhoto();
    QByteArray csv =
        "\xEF\xBB\xBFréférence;titre;description;prix;année;kilométrage;carburant;boîte\r\n";
    for (int car = 1; car <= kCars; ++car) {
        const QString reference = QStringLiteral("VO-%1").arg(car, 4, 10, QLatin1Char('0'));
        const QString photos = folder + QStringLiteral("/photos/") + reference;
        QDir().mkpath(photos);
        for (int n = 1; n <= kPhotosPerCar; ++n) {
            QFile file(photos + QStringLiteral("/%1.jpg").arg(n));
            file.open(QIODevice::WriteOnly);
            file.write(photo);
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

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--quick") {
        kCars = 3;
        kPhotosPerCar = 2;
        kPreparedPhotos = 1;
    }
    practice::PracticeSite site;
    const int port = site.start(0);
    QTemporaryDir home;
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(variable, (home.path() + '/' + variable).toLocal8Bit());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--proxy-server=http://127.0.0.1:" + QByteArray::number(port));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TApplication::PrepareEnvironment();
    TApplication app(argc, argv);
    const QString stockPath = MakeStock(home.path() + QStringLiteral("/stock"));
    std::printf("platform: %s; %d cars, %d photos of %lld KiB\n",
                qPrintable(QGuiApplication::platformName()), kCars, kCars * kPhotosPerCar,
                QFileInfo(home.path() + "/stock/photos/VO-0001/1.jpg").size() / 1024);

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

        // One car of three photos, validated by the tool.
        TStockCar car = stock.Cars.front();
        car.Photos = car.Photos.mid(0, kPreparedPhotos);
        TCarPreparation preparation(form.Workflows().FormSteps(), nullptr);
        const int64_t waitedBefore = TWaitAccount::TotalNanoseconds();
        const int64_t tripsBefore = TWaitAccount::RoundTripNanoseconds();
        time.restart();
        const TCarOutcome outcome = preparation.Prepare(car, TAdvertiserProfile(),
                                                        TPhotoUpload::Originals(car, stock.Folder),
                                                        true, QStringLiteral("Véhicule 1 sur 1"));
        const double wallMs = time.nsecsElapsed() / 1e6;
        const double waitedMs = (TWaitAccount::TotalNanoseconds() - waitedBefore) / 1e6;
        const double pausesMs = 5000.0 * car.Photos.size();
        const double tripMs = (TWaitAccount::RoundTripNanoseconds() - tripsBefore) / 1e6;
        std::printf(
            "prepare:     %7.0f ms for a car of %lld photos (%s): specified pauses %.0f ms, "
            "page waits %.0f ms, answers to the tool's calls %.0f ms, the tool's own work "
            "%.0f ms\n",
            wallMs, static_cast<long long>(car.Photos.size()),
            outcome.Kind == TCarOutcome::TKind::Validated ? "validated" : "not validated", pausesMs,
            waitedMs - pausesMs, tripMs, wallMs - waitedMs - tripMs);
        SetCurrentKeyPlatform(nullptr);
        if (thumbnails < kCars || outcome.Kind != TCarOutcome::TKind::Validated)
            return 1;
    }
    site.stop();
    return 0;
}
