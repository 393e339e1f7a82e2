#include "app/statusstrip.h"
#include "journal/journal.h"
#include "practice/phonephoto.h"
#include "practice/practicesite.h"
#include "stockwindow/stockmodel.h"
#include "stockwindow/stockwindow.h"
#include "tests/support/workflowtest.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "workflows/adtables.h"
#include "workflows/adworkflows.h"
#include "workflows/formsteps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString DriveC()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/nvk/drive_c";
}

// The three photos where the typed paths find them.
void PlacePhotos()
{
    const QString images = DriveC() + "/Projects/qmtx/Images";
    QDir().mkpath(images);
    for (const char *name : {"V1269038-01.jpg", "V1269038-02.jpg", "V1269038-03.jpg"}) {
        QFile::remove(images + "/" + name);
        ASSERT_TRUE(
            QFile::copy(QString(NVK_PRACTICE_PHOTOS_DIR) + "/" + name, images + "/" + name));
    }
}

QString Sha256Of(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The records the site made since the mark, of the given event.
std::vector<QJsonObject> RecordsSince(size_t mark, const QString &event)
{
    std::vector<QJsonObject> found;
    const std::vector<QJsonObject> all = testutil::PracticeSite().records();
    for (size_t i = mark; i < all.size(); ++i) {
        if (all[i].value("event").toString() == event)
            found.push_back(all[i]);
    }
    return found;
}

size_t Mark()
{
    return testutil::PracticeSite().records().size();
}

} // namespace

class WorkflowsTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        testutil::PracticeSite().reset();
        testutil::PracticeSite().setPhotoUpload(practice::PracticeSite::PhotoUpload::Form);
        testutil::PracticeSite().setAnswerDelay(0);
        PlacePhotos();
        WorkflowTest::SetUp();
    }
};

// GO as the window's button runs it: two fillings of a fresh form and four
// uploads, photos 1, 1, 2 and 3, each with the exact bytes and the whole ad,
// whether the page sends each photo with the form, by script when its button
// is clicked, or by script as soon as its file field changes.
TEST_F(WorkflowsTest, GoFillsTheFormTwiceAndUploadsFourPhotosWithTheFixedAd)
{
    using practice::PhotoUpload;
    for (const auto upload : {PhotoUpload::Form, PhotoUpload::Script, PhotoUpload::Change}) {
        SCOPED_TRACE(upload == PhotoUpload::Form     ? "with the form"
                     : upload == PhotoUpload::Script ? "by script"
                                                     : "on change");
        testutil::PracticeSite().setPhotoUpload(upload);
        const size_t mark = Mark();
        Qt::CursorShape during = Qt::ArrowCursor;
        QTimer::singleShot(2000, form.get(), [&] {
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                during = cursor->shape();
        });
        Click(form->Button1);
        // The busy cursor shows while GO runs, and goes when it ends.
        EXPECT_EQ(during, Qt::BusyCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        std::vector<QString> formViews;
        for (const QJsonObject &view : RecordsSince(mark, "view")) {
            if (view.value("page").toString() == "form")
                formViews.push_back(view.value("draft").toString());
        }
        EXPECT_EQ(formViews.size(), 2u);

        const std::vector<QJsonObject> uploads = RecordsSince(mark, "upload");
        ASSERT_EQ(uploads.size(), 4u);
        const QString images = DriveC() + "/Projects/qmtx/Images/";
        const char *const expectedPhotos[] = {"V1269038-01.jpg", "V1269038-01.jpg",
                                              "V1269038-02.jpg", "V1269038-03.jpg"};
        for (size_t i = 0; i < uploads.size(); ++i) {
            const QJsonObject upload = uploads[i];
            const QJsonObject file = upload.value("file").toObject();
            EXPECT_TRUE(upload.value("accepted").toBool())
                << i << " " << upload.value("reason").toString().toStdString();
            EXPECT_EQ(file.value("name").toString(), expectedPhotos[i]) << i;
            EXPECT_EQ(file.value("sha256").toString(), Sha256Of(images + expectedPhotos[i])) << i;

            const QJsonObject fields = upload.value("fields").toObject();
            for (const auto &field : adtables::LocationFields)
                EXPECT_EQ(fields.value(field.Name).toString(), field.Value)
                    << i << " " << field.Name;
            for (const auto &field : adtables::AdvertiserFields)
                EXPECT_EQ(fields.value(field.Name).toString(), field.Value)
                    << i << " " << field.Name;
            EXPECT_EQ(fields.value("company_ad").toString(), "1") << i;
        }
        // The second run fills a fresh form: its three photos share one draft.
        EXPECT_EQ(uploads[1].value("draft"), uploads[2].value("draft"));
        EXPECT_EQ(uploads[2].value("draft"), uploads[3].value("draft"));
        EXPECT_NE(uploads[0].value("draft"), uploads[1].value("draft"));
    }
}

TEST_F(WorkflowsTest, OnlyTrustedTypingOfAReadableSmallFileAttachesIt)
{
    form->AddVO();

    // Key events made by the page's own script name a real photo, but are
    // not typing: the upload that follows carries no file.
    testutil::RunInPage(*form->EmbeddedWB1, R"(
        const field = document.forms[0].image;
        field.focus();
        for (const key of 'c:\\Projects\\qmtx\\Images\\V1269038-01.jpg')
            field.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    )");
    // The page's button sends nothing while its file field is empty.
    const auto fieldFiles = [&] {
        return testutil::RunInPage(*form->EmbeddedWB1,
                                   "String(document.forms[0].image.files.length)");
    };
    size_t mark = Mark();
    form->AddPhoto("");
    EXPECT_TRUE(RecordsSince(mark, "upload").empty());
    EXPECT_EQ(fieldFiles(), "0");

    // A path that names no file, and a file over 20 MiB, attach nothing.
    QFile big(DriveC() + "/big.jpg");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QByteArray jpeg(20 * 1024 * 1024 + 1, '\0');
    jpeg[0] = char(0xFF);
    jpeg[1] = char(0xD8);
    jpeg[2] = char(0xFF);
    big.write(jpeg);
    big.close();
    for (const char *path : {"c:\\Projects\\nothing-here.jpg", "c:\\big.jpg"}) {
        // Each typing starts from an empty field, as on a page just opened.
        testutil::RunInPage(*form->EmbeddedWB1, "location.reload()");
        ASSERT_TRUE(form->EmbeddedWB1->WaitForPage(10000));
        mark = Mark();
        form->AddPhoto(path);
        EXPECT_TRUE(RecordsSince(mark, "upload").empty()) << path;
        EXPECT_EQ(fieldFiles(), "0") << path;
    }
    QFile::remove(DriveC() + "/big.jpg");

    // Typed for real, the photo goes.
    testutil::RunInPage(*form->EmbeddedWB1, "location.reload()");
    ASSERT_TRUE(form->EmbeddedWB1->WaitForPage(10000));
    mark = Mark();
    form->AddPhoto(adtables::PhotoPaths[1]);
    const std::vector<QJsonObject> uploads = RecordsSince(mark, "upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].value("file").toObject().value("name").toString(), "V1269038-02.jpg");
}

TEST_F(WorkflowsTest, DeleteIdAndDeleteAllAnswerThePasswordPage)
{
    size_t mark = Mark();
    Click(form->BtnGoDeleteOne);
    std::vector<QJsonObject> deletions = RecordsSince(mark, "delete");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].value("ad").toString(), "128400201");
    EXPECT_TRUE(deletions[0].value("password_ok").toBool());

    mark = Mark();
    Click(form->BtnGoDeleteAll);
    deletions = RecordsSince(mark, "delete");
    ASSERT_EQ(deletions.size(), adtables::DeleteAllNumbers.size());
    for (size_t i = 0; i < deletions.size(); ++i) {
        EXPECT_EQ(deletions[i].value("ad").toString(), adtables::DeleteAllNumbers[i]) << i;
        EXPECT_TRUE(deletions[i].value("password_ok").toBool()) << i;
    }
}

// A site that takes three seconds over every page: each wait after a click
// waits for the page the click opens, so every deletion reaches its password
// page, and GO still sends its four photos.
TEST_F(WorkflowsTest, ASlowSiteStillGetsEveryDeletionAndEveryPhoto)
{
    testutil::PracticeSite().setAnswerDelay(3000);
    size_t mark = Mark();
    Click(form->BtnGoDeleteOne);
    Click(form->BtnGoDeleteAll);
    std::vector<QJsonObject> deletions = RecordsSince(mark, "delete");
    ASSERT_EQ(deletions.size(), 1 + adtables::DeleteAllNumbers.size());
    for (const QJsonObject &deletion : deletions)
        EXPECT_TRUE(deletion.value("deleted").toBool())
            << deletion.value("ad").toString().toStdString();

    mark = Mark();
    Click(form->Button1);
    EXPECT_EQ(RecordsSince(mark, "upload").size(), 4u);
}

TEST_F(WorkflowsTest, UnknownEmptyAndBlankPaddedNumbersEndQuietly)
{
    for (const char *number : {"999999999", "", " 143435561 "}) {
        const size_t mark = Mark();
        form->EdNumber->setText(number);
        Click(form->BtnGoDeleteOne);
        EXPECT_TRUE(RecordsSince(mark, "delete").empty()) << '"' << number << '"';
    }
}

TEST_F(WorkflowsTest, ASecondWorkflowStartedDuringAWaitRunsNested)
{
    const size_t mark = Mark();
    bool nestedRan = false;
    QTimer::singleShot(1500, form.get(), [&] {
        Click(form->BtnGoDeleteOne);
        nestedRan = true;
    });
    Click(form->Button1);
    EXPECT_TRUE(nestedRan);
    const std::vector<QJsonObject> deletions = RecordsSince(mark, "delete");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].value("ad").toString(), "128400201");
    // GO went on from the page the inner workflow left, without a box (the
    // fixture checks), and the window is still there.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WorkflowsTest, ClosingTheWindowDuringGoEndsTheLoopOnceGoUnwinds)
{
    QTimer::singleShot(0, form->Button1, &QPushButton::click);
    QTimer::singleShot(3000, form.get(), &QWidget::close);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // GO alone lasts over twenty seconds; after the close its pauses and
    // waits end at once.
    EXPECT_LT(elapsed.elapsed(), 8000);
    TQuitWatcher::Instance().Reset();
}

TEST_F(WorkflowsTest, ShowFieldsListsThePracticeFormWhole)
{
    form->AddVO();
    Click(form->Button2);
    const QStringList lines = form->Memo1->toPlainText().split('\n');
    const int elements =
        testutil::RunInPage(*form->EmbeddedWB1,
                            "Array.from(document.forms).reduce((n, f) => n + f.elements.length, 0)")
            .toInt();
    EXPECT_EQ(lines.size(), elements);
    EXPECT_TRUE(lines.contains(" - fieldset - ")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("image - file - ")) << lines.join('\n').toStdString();
}

// A page that pulls a script, an image, a style sheet and a frame from other
// hosts, opens a window, starts a download, asks for the camera and the
// location: nothing of it leaves for any host but the site's (the site, as
// the browser's proxy, sees every request that leaves), GO still posts its
// four photos, the refusals are in the journal and the status line's
// tooltip, and a link to another host leaves the page where it is.
TEST_F(WorkflowsTest, TheBrowserGoesNowhereButTheSitesHostsAndGoStillPostsItsPhotos)
{
    // A blocked resource is the page's console error.
    testutil::ExpectWarning("ERR_BLOCKED_BY_CLIENT");
    QTemporaryDir state;
    Journal().Open(state.path() + "/journal.jsonl");
    testutil::PracticeSite().setForeignContent(true);
    const size_t mark = Mark();
    Click(form->Button1);
    testutil::PracticeSite().setForeignContent(false);

    EXPECT_EQ(RecordsSince(mark, "upload").size(), 4u);
    const std::vector<QJsonObject> all = testutil::PracticeSite().records();
    for (size_t i = mark; i < all.size(); ++i)
        EXPECT_EQ(all[i].value("host").toString(), "annonces.nvk.test")
            << all[i].value("target").toString().toStdString();
    TEmbeddedWB &browser = *form->EmbeddedWB1;
    ASSERT_TRUE(testutil::WaitUntil(
        [&] { return testutil::RunInPage(browser, "foreignAnswers.length") == "3"; }));
    EXPECT_EQ(testutil::RunInPage(browser, "foreignAnswers.sort().join(' ')"),
              "camera:unavailable location:1 window:none");

    // A link to another host, followed: the page stays and the line says
    // where it was to go.
    const QString address = testutil::RunInPage(browser, "location.href");
    testutil::RunInPage(browser, "document.getElementById('away').click(); 0");
    ASSERT_TRUE(testutil::WaitUntil(
        [&] { return form->StatusStrip->Text().contains("Navigation refusée"); }));
    EXPECT_TRUE(form->StatusStrip->Text().contains("http://ailleurs.test/offre"));
    EXPECT_EQ(testutil::RunInPage(browser, "location.href"), address);

    QFile journal(state.path() + "/journal.jsonl");
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QStringList hosts;
    QStringList downloads;
    for (const QByteArray &line : journal.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("event") == "refused-host")
            hosts.append(entry.value("host").toString());
        if (entry.value("event") == "refused-download")
            downloads.append(entry.value("address").toString());
    }
    hosts.sort();
    EXPECT_EQ(hosts, QStringList({"ailleurs.test", "cadres.ailleurs.test", "images.ailleurs.test",
                                  "pub.ailleurs.test"}));
    // Each form page the photos bring starts its download again.
    EXPECT_FALSE(downloads.isEmpty());
    EXPECT_EQ(downloads.filter("http://annonces.nvk.test/ai/export.csv").size(), downloads.size());
    Journal().Close();
    auto *line = form->StatusStrip->findChild<QLabel *>("LblStatus");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->toolTip().contains("Requêtes hors du site refusées depuis le lancement"))
        << line->toolTip().toStdString();
}

// The engine runs without its JIT, the flags the launcher gives (here the
// proxy) kept beside: a page's WebAssembly does not compile.
TEST_F(WorkflowsTest, TheEngineRunsWithoutItsJitWhateverFlagsItIsGiven)
{
    EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--proxy-server="));
    TEmbeddedWB &browser = *form->EmbeddedWB1;
    browser.Navigate("http://annonces.nvk.test/");
    ASSERT_TRUE(testutil::WaitUntil([&] { return browser.ReadyState() == 4 && !browser.Busy(); }));
    EXPECT_EQ(testutil::RunInPage(browser, "(() => { try { new WebAssembly.Module(new Uint8Array("
                                           "[0, 97, 115, 109, 1, 0, 0, 0])); return 'compiled'; }"
                                           " catch (e) { return 'refused'; } })()"),
              "refused");
}

// A car of the dealer's stock left for the user to validate: the form
// filled with the car's and the advertiser's values and its photos sent, the
// car « prêt à valider » until the user sends the form on the page, then
// « validé »; « Suivant » prepares the next car.
TEST_F(WorkflowsTest, APreparedCarIsValidatedWhenTheUserSendsItsFormAndSuivantMovesOn)
{
    QTemporaryDir folder;
    const QString stock = folder.path() + "/stock.csv";
    for (const char *car : {"VO-1", "VO-2"}) {
        QDir().mkpath(folder.path() + "/photos/" + car);
        ASSERT_TRUE(QFile::copy(QString(NVK_PRACTICE_PHOTOS_DIR "/V1269038-01.jpg"),
                                folder.path() + "/photos/" + car + "/1.jpg"));
    }
    QFile file(stock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ref;titre;description;prix;carburant;boite\n"
               "VO-1;Clio;Belle;9990;Diesel;Manuelle\n"
               "VO-2;308;Propre;12500;Essence;Automatique\n");
    file.close();
    form->OpenStock(stock);
    TStockWindow &window = *form->StockWindow();
    ASSERT_EQ(window.Model().rowCount(), 2);
    const size_t mark = Mark();
    window.findChild<QTableView *>("TblStock")->selectAll();
    Click(window.BtnPrepare);
    EXPECT_EQ(window.Model().StateText(0), "prêt à valider");
    EXPECT_EQ(window.Model().StateText(1), "à préparer");
    EXPECT_TRUE(form->StatusStrip->Text().startsWith(
        "VO-1 prêt à valider : 1 photo sur 1 prise par la page"))
        << form->StatusStrip->Text().toStdString();
    EXPECT_TRUE(RecordsSince(mark, "submit").empty());

    // The user checks the ad and sends it with the page's own button.
    TEmbeddedWB &browser = *form->EmbeddedWB1;
    testutil::RunInPage(browser, "document.forms[0].validate.click(); 0");
    ASSERT_TRUE(
        testutil::WaitUntil([&] { return window.Model().StateText(0).startsWith("validé le "); }));
    const std::vector<QJsonObject> submitted = RecordsSince(mark, "submit");
    ASSERT_EQ(submitted.size(), 1u);
    const QJsonObject fields = submitted[0].value("fields").toObject();
    EXPECT_EQ(fields.value("custom_ref").toString(), "VO-1");
    EXPECT_EQ(fields.value("fuel").toString(), "2");
    EXPECT_EQ(fields.value("gearbox").toString(), "1");
    EXPECT_EQ(fields.value("name").toString(), "Tessaro Groupe");
    EXPECT_EQ(submitted[0].value("photos").toArray().size(), 1);

    Click(window.BtnNext);
    EXPECT_EQ(window.Model().StateText(1), "prêt à valider");
    EXPECT_TRUE(form->StatusStrip->Text().startsWith("VO-2 prêt à valider"));

    // Next week's export, under another name in another folder: the cars
    // are the account's, and keep their states.
    // What changed in the file since the ad was posted is said.
    QTemporaryDir nextWeek;
    const QString exported = nextWeek.path() + "/stock-2026-12-20.csv";
    ASSERT_TRUE(QDir().rename(folder.path() + "/photos", nextWeek.path() + "/photos"));
    QFile next(exported);
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write("ref;titre;description;prix;carburant;boite\n"
               "VO-1;Clio;Belle;8990;Diesel;Manuelle\n"
               "VO-2;308;Propre;12500;Essence;Automatique\n");
    next.close();
    form->OpenStock(exported);
    ASSERT_EQ(window.Model().rowCount(), 2);
    EXPECT_TRUE(window.Model().StateText(0).startsWith("validé le "));
    EXPECT_TRUE(testutil::WaitUntil([&] {
        return window.Model().StateText(0).endsWith(
            " ; modifié depuis la publication : prix : 9\u202F990\u00A0€ → 8\u202F990\u00A0€");
    })) << window.Model().StateText(0).toStdString();
    EXPECT_EQ(window.Model().StateText(1), "prêt à valider");
}

// A car of photos as a phone takes them (4032 x 3024, stored sideways with
// an orientation tag, a GPS position, the phone's make, an XMP packet, a
// comment; and an iPhone's HEIC), sent by the form and by script: each
// upload the site gets is a JPEG of at most 1600 pixels, upright (taller
// than wide, as the phone was held), bare of all of that; the originals
// stay as they were; and each photo is sent once the site has answered the
// one before, without the fixed pause.
TEST_F(WorkflowsTest, PhonePhotosGoOutUprightBareAndAtTheSitesPace)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + "/photos/VO-P");
    const QImage upright = phonephoto::Upright(QSize(3024, 4032));
    QStringList originals;
    for (int i = 1; i <= 2; ++i) {
        const QString path = folder.path() + QStringLiteral("/photos/VO-P/IMG_000%1.jpg").arg(i);
        QFile photo(path);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write(phonephoto::Jpeg(upright, 6));
        originals.append(path);
    }
    const QByteArray heic = phonephoto::Heic(phonephoto::Upright(QSize(768, 1024)));
    ASSERT_FALSE(heic.isEmpty());
    QFile heicFile(folder.path() + "/photos/VO-P/IMG_0003.HEIC");
    ASSERT_TRUE(heicFile.open(QIODevice::WriteOnly));
    heicFile.write(heic);
    heicFile.close();
    originals.append(heicFile.fileName());
    QMap<QString, QByteArray> sums;
    for (const QString &path : originals) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sums.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    QFile file(folder.path() + "/stock.csv");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "ref;titre;description;prix;carburant;boite\nVO-P;Clio;Belle;9990;Diesel;Manuelle\n");
    file.close();

    using practice::PhotoUpload;
    for (const auto upload : {PhotoUpload::Form, PhotoUpload::Script}) {
        SCOPED_TRACE(upload == PhotoUpload::Form ? "with the form" : "by script");
        testutil::PracticeSite().setPhotoUpload(upload);
        form->OpenStock(file.fileName());
        TStockWindow &window = *form->StockWindow();
        ASSERT_EQ(window.Model().rowCount(), 1);
        const size_t mark = Mark();
        window.findChild<QTableView *>("TblStock")->selectAll();
        Click(window.BtnPrepare);
        EXPECT_EQ(window.Model().StateText(0), "prêt à valider");
        EXPECT_TRUE(form->StatusStrip->Text().startsWith(
            "VO-P prêt à valider : 3 photos sur 3 prises par la page"))
            << form->StatusStrip->Text().toStdString();
        EXPECT_FALSE(form->StatusStrip->Details().contains("pas de réponse"))
            << form->StatusStrip->Details().toStdString();
        const std::vector<QJsonObject> uploads = RecordsSince(mark, "upload");
        ASSERT_EQ(uploads.size(), 3u);
        for (const QJsonObject &record : uploads) {
            const QJsonObject image = record.value("file").toObject().value("image").toObject();
            SCOPED_TRACE(QJsonDocument(image).toJson(QJsonDocument::Compact).toStdString());
            EXPECT_TRUE(record.value("accepted").toBool());
            EXPECT_EQ(image.value("format").toString(), "jpeg");
            EXPECT_LE(image.value("height").toInt(), 1600);
            EXPECT_GT(image.value("height").toInt(), image.value("width").toInt());
            for (const char *key : {"exif", "gps", "xmp", "comment", "icc"})
                EXPECT_FALSE(image.value(key).toBool()) << key;
            EXPECT_FALSE(image.contains("orientation"));
        }
        EXPECT_EQ(uploads[0].value("file").toObject().value("image").toObject().value("height"),
                  1600);
    }
    for (const QString &path : originals) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), sums[path])
            << path.toStdString();
    }

    // A site that does not answer a photo within the bound (shortened
    // here from 30 s): each photo costs its bound, the car is in error and
    // the line names the photos.
    testutil::PracticeSite().setPhotoUpload(PhotoUpload::Form);
    TFormSteps &steps = form->Workflows().FormSteps();
    steps.SetPhotoAnswerMs(500);
    TStockWindow &window = *form->StockWindow();
    form->OpenStock(file.fileName());
    window.findChild<QTableView *>("TblStock")->selectAll();
    testutil::PracticeSite().setAnswerDelay(2000);
    Click(window.BtnPrepare);
    testutil::PracticeSite().setAnswerDelay(0);
    steps.SetPhotoAnswerMs(TFormSteps::kPhotoAnswerMs);
    EXPECT_TRUE(window.Model().StateText(0).startsWith("erreur : photo"))
        << window.Model().StateText(0).toStdString();
    EXPECT_TRUE(form->StatusStrip->Details().contains(QRegularExpression(
        "VO-P, photo \\d sur 3 \\(IMG_000\\d\\.(jpg|HEIC)\\) : prise par la page "
        "\\(pas de réponse du site en 0,5 s\\)")))
        << form->StatusStrip->Details().toStdString();
}

// Last of the file: the practice site stops answering for good.
TEST_F(WorkflowsTest, ASiteThatRefusesConnectionsEndsEachWaitAndTheWorkflowGoesOn)
{
    testutil::PracticeSite().stop();
    QElapsedTimer elapsed;
    elapsed.start();
    Click(form->BtnGoDeleteOne);
    EXPECT_LT(elapsed.elapsed(), 15000);
    elapsed.restart();
    Click(form->Button2);
    EXPECT_TRUE(form->Memo1->isVisible());
}
