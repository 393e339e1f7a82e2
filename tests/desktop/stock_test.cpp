// The dealer's own stock on the built tool, driven as a user drives it: the
// stock opened from the window's button and the file dialog, two good cars
// of three prepared and validated by the tool, the report exported, and the
// states found again once the tool has been restarted. Judged by the
// practice site's records, the report, the journal and the tool's
// diagnostics of its table.
#include "photos/photoreader.h"
#include "photos/uploadcopy.h"
#include "tests/desktop/childprocesses.h"
#include "tests/desktop/toolrun.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

const char kPrepareEnds[] = "handler ends: \"BtnPrepare\" depth 1";

struct TCarPhoto {
    QString InStock; // relative to the stock's folder
    QByteArray Bytes;
};

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray PracticePhoto(int number)
{
    return FileBytes(QStringLiteral(NVK_PRACTICE_PHOTOS_DIR "/V1269038-0%1.jpg").arg(number));
}

QByteArray PngPhoto()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString Sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Types a path into the toolkit's file dialog of that title and presses
// Return, as a user does, and again while the dialog stays without the
// tool having done it: the dialog follows the path's folders as they are
// typed and shows a list of completions, which takes a Return pressed
// while it is open.
void EnterPath(TToolRun &run, TXDisplay &display, const QString &title, const QString &path,
               const QString &done)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        run.Chord({"Control_L", "a"});
        run.Type(path);
        QThread::msleep(500);
        run.Key("Return");
        if (run.WaitForLog(done, 1, 5000) || !display.FindWindow(title))
            return;
        std::fprintf(stderr, "%s: the path was not taken, typed again\n", qPrintable(title));
    }
}

// The cars as the site must record them: what the form's fields hold once
// the tool has filled them with the car's and the advertiser's values.
struct TExpectedAd {
    QString Reference;
    std::map<QString, QString> Fields;
    std::vector<TCarPhoto> Photos;
};

} // namespace

class StockDesktopTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            const QString shot = run.KeepScreenshot(QStringLiteral("StockDesktopTest"));
            ADD_FAILURE() << "screen kept in " << shot.toStdString() << "\n"
                          << run.Log().right(6000).toStdString();
        }
    }

    TNoProcessLeft noProcessLeft;
    TXDisplay display;
    TToolRun run{display};
};

TEST_F(StockDesktopTest, TheGoodCarsArePostedWithTheirPhotosReportedAndKeptAcrossARestart)
{
    ASSERT_TRUE(display.IsUp()) << display.Failures().toStdString();
    ASSERT_TRUE(run.Start()) << run.Failure().toStdString();

    // A stock as Excel's « CSV UTF-8 » writes it: a BOM, ';', CRLF. The second
    // car's price is in words; the first car's photos are its folder's, one
    // named with blanks, parentheses and an accent; the third names its own,
    // one with the keystroke interpreter's own characters in its name.
    const QString folder = run.Home() + QStringLiteral("/stock");
    const std::vector<TExpectedAd> ads{
        {QStringLiteral("VO-1"),
         {{"subject", "Renault Clio V 1.0 TCe"},
          {"custom_ref", "VO-1"},
          {"price", "12990"},
          {"regdate", "2019"},
          {"mileage", "45200"},
          {"fuel", "1"},
          {"gearbox", "1"},
          {"body", "Très bon état; entretien suivi"}},
         {{QStringLiteral("photos/VO-1/1 avant.jpg"), PracticePhoto(1)},
          {QStringLiteral("photos/VO-1/Clio (2) é.jpg"), PracticePhoto(2)}}},
        {QStringLiteral("VO-3"),
         {{"subject", "Toyota Yaris Hybride"},
          {"custom_ref", "VO-3"},
          {"price", "16490"},
          {"regdate", "2021"},
          {"mileage", "30000"},
          {"fuel", "5"},
          {"gearbox", "2"},
          {"body", "Première main"}},
         {{QStringLiteral("vues/avant.png"), PngPhoto()},
          {QStringLiteral("vues/Yaris 100% {neuve}+.jpg"), PracticePhoto(3)}}},
    };
    for (const TExpectedAd &ad : ads) {
        for (const TCarPhoto &photo : ad.Photos)
            Write(folder + '/' + photo.InStock, photo.Bytes);
    }
    const QString stock = folder + QStringLiteral("/stock.csv");
    Write(stock, QByteArray("\xEF\xBB\xBF") +
                     "r\xC3\xA9\x66\xC3\xA9rence;titre;description;prix;ann\xC3\xA9\x65;"
                     "kilom\xC3\xA9trage;carburant;bo\xC3\xAEte;photos\r\n"
                     "VO-1;Renault Clio V 1.0 TCe;\"Tr\xC3\xA8s bon \xC3\xA9tat; entretien "
                     "suivi\";12\xC2\xA0\x39\x39\x30 \xE2\x82\xAC;15/03/2019;45 200 km;Essence;"
                     "Manuelle;\r\n"
                     "VO-2;Peugeot 308;Belle;douze mille;2020;62000;Diesel;Automatique;\r\n"
                     "VO-3;Toyota Yaris Hybride;Premi\xC3\xA8re main;16.490;2021;30 000;Hybride;"
                     "Automatique;vues/avant.png|vues/Yaris 100% {neuve}+.jpg\r\n");

    // Opened from the window: its button, then the file dialog.
    run.Press("BtnStock");
    ASSERT_TRUE(run.WaitForWindow(QStringLiteral("Ouvrir un fichier de stock")));
    EnterPath(run, display, QStringLiteral("Ouvrir un fichier de stock"), stock,
              QStringLiteral("stock opened:"));
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("stock opened:")));
    EXPECT_TRUE(run.WaitForLog(QStringLiteral("stock row VO-2 : erreur dans le fichier")));
    ASSERT_TRUE(run.WaitForWindow(QStringLiteral("Stock – stock.csv")));

    // Every car selected, the tool validates: the faulty one is left aside.
    // A click on the table's first row gives the window the keyboard.
    // The window becomes the active one once the window system says so:
    // its buttons' Alt keys work from then on.
    run.ClickIn(QStringLiteral("Stock – stock.csv"), {300, 100});
    QThread::msleep(500);
    run.Chord({"Control_L", "a"});
    run.Chord({"Alt_L", "v"});
    run.Chord({"Alt_L", "p"});
    ASSERT_TRUE(run.WaitForLog(QLatin1String(kPrepareEnds), 1, 120000));
    EXPECT_TRUE(run.Log().contains(
        QStringLiteral("status: Préparation terminée : 2 annonces : 2 validées")))
        << run.LogFrom(QStringLiteral("status:")).join('\n').toStdString();

    // The site recorded exactly those two ads, with every field and every
    // photo, and nothing of the faulty car.
    std::vector<QJsonObject> submitted;
    for (const QJsonObject &record : run.Records(QStringLiteral("submit"))) {
        if (record.value(QLatin1String("accepted")).toBool())
            submitted.push_back(record);
    }
    ASSERT_EQ(submitted.size(), ads.size());
    for (size_t i = 0; i < ads.size(); ++i) {
        SCOPED_TRACE(ads[i].Reference.toStdString());
        const QJsonObject fields = submitted[i].value(QLatin1String("fields")).toObject();
        std::map<QString, QString> expected = ads[i].Fields;
        expected.insert({{"region", "17"},
                         {"dpt_code", "59"},
                         {"zipcode", "59830"},
                         {"category", "2"},
                         {"company_ad", "1"},
                         {"name", "Tessaro Groupe"},
                         {"SIREN", "730214658"},
                         {"email", "contact@tessaro-groupe.test"},
                         {"phone", "0311223344"}});
        for (const auto &[name, value] : expected)
            EXPECT_EQ(fields.value(name).toString(), value) << name.toStdString();
        const QJsonArray photos = submitted[i].value(QLatin1String("photos")).toArray();
        ASSERT_EQ(photos.size(), qsizetype(ads[i].Photos.size()));
        // Each photo went as its upload copy, under its own name.
        for (qsizetype p = 0; p < photos.size(); ++p) {
            const TCarPhoto &photo = ads[i].Photos[size_t(p)];
            EXPECT_EQ(photos[p].toObject().value(QLatin1String("sha256")).toString(),
                      Sha256(TUploadCopy::Encode(TPhotoReader::Read(photo.Bytes, 1600).Image)));
            EXPECT_EQ(photos[p].toObject().value(QLatin1String("name")).toString(),
                      QFileInfo(photo.InStock).completeBaseName() + QStringLiteral(".jpg"));
        }
    }
    for (const QJsonObject &record : run.Records({}))
        EXPECT_NE(
            record.value(QLatin1String("fields")).toObject().value(QLatin1String("custom_ref")),
            QStringLiteral("VO-2"));

    // The report says what the table says.
    // The preparation gave the browser the keyboard: the user clicks the
    // stock window again (the empty part of its table) to export.
    const QString report = run.Home() + QStringLiteral("/rapport.csv");
    run.ClickIn(QStringLiteral("Stock – stock.csv"), {300, 350});
    QThread::msleep(500);
    run.Chord({"Alt_L", "e"});
    ASSERT_TRUE(run.WaitForWindow(QStringLiteral("Exporter le rapport")));
    EnterPath(run, display, QStringLiteral("Exporter le rapport"), report,
              QStringLiteral("stock report written:"));
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("stock report written:")));
    const QStringList lines = QString::fromUtf8(FileBytes(report)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("VO-1;")) &&
                lines[1].contains(QStringLiteral(";validé;")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("VO-2;")) &&
                lines[2].contains(QStringLiteral("« douze mille » n'est pas un nombre")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("VO-3;")) &&
                lines[3].contains(QStringLiteral(";validé;")))
        << lines[3].toStdString();
    QStringList journaled;
    for (const QJsonObject &entry : run.JournalEntries(QStringLiteral("stock")))
        journaled.append(entry.value(QLatin1String("reference")).toString() + ' ' +
                         entry.value(QLatin1String("state")).toString());
    EXPECT_EQ(journaled, QStringList({"VO-1 validé", "VO-3 validé"}));

    // Only the tool's own windows came: the stock window, its dialogs and
    // their untitled pop-ups (the file name's completion); no box.
    for (const QString &window : run.WindowsSeen())
        EXPECT_TRUE(window.startsWith(QStringLiteral("Stock")) ||
                    window.startsWith(QStringLiteral("nvk [")) ||
                    window.startsWith(QStringLiteral("Ouvrir un fichier de stock")) ||
                    window.startsWith(QStringLiteral("Exporter le rapport")))
            << window.toStdString();

    // Closed and started again, the tool opens the stock again with its
    // states.
    run.RequestClose();
    ASSERT_TRUE(run.WaitForExit(5000));
    EXPECT_EQ(run.Tool().exitCode(), 0);
    ASSERT_TRUE(run.Restart()) << run.Failure().toStdString();
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("stock row VO-3")));
    for (const char *row :
         {"stock row VO-1 : validé le ", "stock row VO-2 : erreur dans le fichier",
          "stock row VO-3 : validé le "})
        EXPECT_TRUE(run.Log().contains(QString::fromUtf8(row))) << row;
    run.RequestClose();
    ASSERT_TRUE(run.WaitForExit(5000));
    EXPECT_EQ(run.Tool().exitCode(), 0);
}

// The dealer's own account, on a desktop where no keyring answers: the
// program's fixed password is refused by a site whose account has another,
// the user gives theirs in the profile (kept for the run only, as the
// status line says), and « Supprimer les vendus » deletes exactly the sold
// cars' ads. No file the tool or the site wrote, nor the tool's output,
// holds the password.
TEST_F(StockDesktopTest, TheSoldCarsAdsAreDeletedWithTheUsersOwnPassword)
{
    ASSERT_TRUE(display.IsUp()) << display.Failures().toStdString();
    const QString password = QStringLiteral("Code-Perso 42");
    run.SiteArguments = {QStringLiteral("--password"), password};
    const QString stock = run.Home() + QStringLiteral("/vendus/stock.csv");
    Write(stock, "ref;titre;description;annonce;vendu\n"
                 "VO-A;Clio;Vendue;143435561;oui\n"
                 "VO-B;308;Vendue;144737339;x\n"
                 "VO-C;C3;En vente;147230215;non\n");
    run.ToolArguments = {QStringLiteral("--stock"), stock};
    run.ToolEnvironment = {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            QStringLiteral("unix:path=") + run.Home() + QStringLiteral("/no-bus")}};
    ASSERT_TRUE(run.Start()) << run.Failure().toStdString();
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("stock row VO-C")));

    // Delete ID with the program's password: the site asks for it again.
    run.Press("BtnGoDeleteOne");
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("handler ends: \"BtnGoDeleteOne\" depth 1")));
    EXPECT_TRUE(
        run.Log().contains(QStringLiteral("status: Annonce 128400201 : mot de passe refusé")));

    // The user's own password, in the profile.
    const QString window = QStringLiteral("Stock – stock.csv");
    ASSERT_TRUE(run.WaitForWindow(window));
    run.ClickIn(window, {700, 45});
    QThread::msleep(500);
    run.Chord({"Alt_L", "r"});
    ASSERT_TRUE(run.WaitForWindow(QStringLiteral("Profil de l'annonceur")));
    run.Chord({"Alt_L", "m"});
    run.Type(password);
    run.Key("Return");
    ASSERT_TRUE(
        run.WaitForLog(QStringLiteral("status: Profil enregistré ; mot de passe non mémorisé")));

    run.ClickIn(window, {700, 45});
    QThread::msleep(500);
    run.Chord({"Alt_L", "d"});
    ASSERT_TRUE(run.WaitForWindow(QStringLiteral("Supprimer les vendus")));
    run.Chord({"Alt_L", "s"});
    ASSERT_TRUE(
        run.WaitForLog(QStringLiteral("handler ends: \"BtnDeleteSold\" depth 1"), 1, 90000));

    QStringList deleted;
    for (const QJsonObject &record : run.Records(QStringLiteral("delete"))) {
        if (record.value(QLatin1String("deleted")).toBool())
            deleted.append(record.value(QLatin1String("ad")).toString());
    }
    EXPECT_EQ(deleted, QStringList({"143435561", "144737339"}));
    for (const char *row : {"stock row VO-A : suppression : mot de passe envoyé",
                            "stock row VO-B : suppression : mot de passe envoyé"})
        EXPECT_TRUE(run.Log().contains(QString::fromUtf8(row))) << row;
    EXPECT_FALSE(run.Log().contains(QStringLiteral("stock row VO-C : suppression")));
    for (const QString &seen : run.WindowsSeen())
        EXPECT_FALSE(seen.startsWith(QStringLiteral("Nvk"))) << seen.toStdString();

    run.RequestClose();
    ASSERT_TRUE(run.WaitForExit(5000));
    EXPECT_EQ(run.Tool().exitCode(), 0);
    EXPECT_FALSE(run.Log().contains(password));
    QDirIterator files(run.Home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        EXPECT_FALSE(content.contains(password.toUtf8())) << file.fileName().toStdString();
    }
}
