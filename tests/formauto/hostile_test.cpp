// Pages that fight back: a page that rewrites its own world, one that moves
// the focus while the tool types, one that never gives its thread back, and
// one with 100000 fields. The tool's calls and its typed-path attach must
// stay its own, and the window must stay the user's.
#include "app/frmmain.h"
#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"
#include "browser/webpage.h"
#include "formauto/calls.h"
#include "formauto/fieldsetter.h"
#include "formauto/formlookup.h"
#include "journal/journal.h"
#include "keys/keyboardlayout.h"
#include "keys/keyplatform.h"
#include "keys/keyscript.h"
#include "keys/qtkeyplatform.h"
#include "tests/support/workflowtest.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "workflows/carpreparation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include <sys/stat.h>

class HostilePageTest : public WorkflowTest {
protected:
    bool Find(const std::string &type, const std::string &name)
    {
        return FindFormElement(*form->EmbeddedWB1, type, name, 1, form->FoundFormIndex,
                               form->FoundElementIndex);
    }
    // A small photo at that place of the C: drive's folder.
    static void PlacePhoto(const QString &inDrive)
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             "/nvk/drive_c/" + inDrive;
        QDir().mkpath(QFileInfo(path).path());
        QFile photo(path);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("\xFF\xD8\xFF photo");
    }
    bool LoadForTyping(const QString &page)
    {
        return testutil::LoadForTyping(*form->EmbeddedWB1, page, [this] {
            keyboard->keybd_event(0x10, 0x2a, 0, 0);
            keyboard->keybd_event(0x10, 0x2a, TKeyPlatform::KEYEVENTF_KEYUP, 0);
            keyboard->DispatchKeyMessages();
        });
    }
    QString ShowFields()
    {
        form->Memo1->hide();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        return form->Memo1->toPlainText();
    }
    // The close a window manager asks for, as the window system delivers it;
    // closeSent times from its delivery.
    void RequestCloseLater(int ms)
    {
        QTimer::singleShot(ms, form.get(), [this] {
            closeSent.start();
            QCloseEvent close;
            QCoreApplication::sendEvent(form->windowHandle(), &close);
        });
    }

    QElapsedTimer closeSent;
};

TEST_F(HostilePageTest, APageThatRewritesItsOwnWorldChangesNothingTheToolReads)
{
    TEmbeddedWB &browser = *form->EmbeddedWB1;
    browser.Navigate(testutil::PageUrl("hostile.html"));
    ASSERT_TRUE(testutil::WaitUntil([&] { return browser.ReadyState() == 3; }));
    // Its forged "complete" reports were not taken for the bridge's.
    QTest::qWait(500);
    EXPECT_EQ(browser.ReadyState(), 3);
    EXPECT_TRUE(browser.Busy());

    ASSERT_TRUE(Find("file", "image"));
    EXPECT_EQ(form->FoundElementIndex, 1);
    SetFormField(browser, GetFormByIndex(IHTMLDocument2(browser.ReadProperty(DISPID_DOCUMENT)), 0),
                 "city", "Roubaix", 0);
    EXPECT_EQ(ShowFields(), "city - text - Roubaix\n"
                            "image - file - \n"
                            " - button - Envoyer");
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}

TEST_F(HostilePageTest, KeysThePageRedirectsOrMakesUpAttachNothing)
{
    PlacePhoto("Projects/qmtx/Images/V1269038-02.jpg");

    TEmbeddedWB &browser = *form->EmbeddedWB1;
    ASSERT_TRUE(LoadForTyping("steal.html"));
    ASSERT_TRUE(Find("file", "image"));
    browser.FocusBrowser();
    CallFoundElement(browser, form->FoundFormIndex, form->FoundElementIndex, "focus");
    ASSERT_TRUE(testutil::WaitUntil([&] {
        return testutil::RunInPage(browser,
                                   "document.hasFocus() && "
                                   "document.activeElement === document.forms[0].image") == "true";
    }));
    // The first key goes to the photo field, the rest to the page's own:
    // only the photo field was armed for the typing.
    ASSERT_TRUE(browser.Bridge()->FileFields().Arm(form->FoundFormIndex, form->FoundElementIndex));
    EXPECT_TRUE(SendKeys("c:\\Projects\\qmtx\\Images\\V1269038-02.jpg", true));
    browser.Bridge()->FileFields().Disarm();
    EXPECT_GE(testutil::RunInPage(browser, "String(trustedKeys)").toInt(), 38); // they came
    EXPECT_EQ(testutil::RunInPage(browser, "document.forms[0].image.files.length + ' ' + "
                                           "document.forms[0].decoy.files.length"),
              "0 0");
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}

// A file the typing puts in, and the field emptied when the typed text no
// longer names one, reach the page as a picked file does: input, then
// change, both bubbling, once the field holds what it now holds.
TEST_F(HostilePageTest, ATypedPathFiresInputThenChangeWhenTheFieldChanges)
{
    PlacePhoto("Projects/qmtx/Images/V1269038-02.jpg");

    TEmbeddedWB &browser = *form->EmbeddedWB1;
    ASSERT_TRUE(LoadForTyping("picked.html"));
    ASSERT_TRUE(Find("file", "image"));
    browser.FocusBrowser();
    CallFoundElement(browser, form->FoundFormIndex, form->FoundElementIndex, "focus");
    ASSERT_TRUE(testutil::WaitUntil([&] {
        return testutil::RunInPage(browser, "document.activeElement === document.forms[0].image") ==
               "true";
    }));
    const auto events = [&] { return testutil::RunInPage(browser, "events.join(', ')"); };
    const auto type = [&](const char *keys) {
        ASSERT_TRUE(
            browser.Bridge()->FileFields().Arm(form->FoundFormIndex, form->FoundElementIndex));
        EXPECT_TRUE(SendKeys(keys, true));
        browser.Bridge()->FileFields().Disarm();
    };
    type("c:\\Projects\\qmtx\\Images\\V1269038-02.jpg");
    EXPECT_EQ(events(), "input 1 true, change 1 true");
    type("x");
    EXPECT_EQ(events(), "input 1 true, change 1 true, input 0 true, change 0 true");
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}

namespace {

struct TTypedCase {
    const char *typed;
    // The journal's reason; none for a path that attaches its file.
    const char *refusal;
};

// Made in the drive's folder by the test: a pipe with no writer, links to a
// device, to a file outside the folder and to a folder, and a link that
// stays inside.
const TTypedCase kTypedCases[] = {
    {"c:\\..\\..\\etc\\hostname", "outside the drive folder"},
    {"/etc/hostname", "no drive letter"},
    {"journal.jsonl", "no drive letter"},
    {"c:\\hostname.jpg", "outside the drive folder"},
    {"c:\\tube.jpg", "not a regular file"},
    {"c:\\zero.jpg", "not a regular file"},
    {"c:\\dossier.jpg", "not a regular file"},
    {"c:\\lien.jpg", nullptr},
};

} // namespace

// Paths the tool types that name no photo of the drive's folder are each
// refused at once, with their reason in the journal, and the field stays
// empty: a pipe or a device is never waited for nor read.
TEST_F(HostilePageTest, TypedPathsThatLeaveTheDriveFolderOrNameNoFileAreRefusedAtOnce)
{
    PlacePhoto("Projects/photo.jpg");
    const QString drive =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/nvk/drive_c";
    ASSERT_EQ(::mkfifo(QFile::encodeName(drive + "/tube.jpg").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", drive + "/zero.jpg"));
    ASSERT_TRUE(QFile::link("/etc/hostname", drive + "/hostname.jpg"));
    ASSERT_TRUE(QFile::link(drive + "/Projects", drive + "/dossier.jpg"));
    ASSERT_TRUE(QFile::link(drive + "/Projects/photo.jpg", drive + "/lien.jpg"));
    QTemporaryDir state;
    const QString journalPath = state.path() + "/journal.jsonl";
    Journal().Open(journalPath);
    Journal().BeginRun("GO", "Button1");

    TEmbeddedWB &browser = *form->EmbeddedWB1;
    ASSERT_TRUE(LoadForTyping("picked.html"));
    ASSERT_TRUE(Find("file", "image"));
    browser.FocusBrowser();
    CallFoundElement(browser, form->FoundFormIndex, form->FoundElementIndex, "focus");
    // A stock's photo steps type the stock's own paths, and only inside
    // its folder: as they are, or as file: URLs for what the keyboard
    // cannot type.
    QTemporaryDir stockDir;
    const QString stock = QFileInfo(stockDir.path()).canonicalFilePath();
    for (const QString name : {"a b (1)+.jpg", "été {2} 100%.jpg"}) {
        QFile photo(stock + '/' + name);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("\xFF\xD8\xFF photo");
    }
    ASSERT_TRUE(QFile::link("/etc/hostname", stock + "/dehors.jpg"));
    const std::vector<std::pair<QString, const char *>> stockCases{
        {stock + "/a b (1)+.jpg", nullptr},
        {QString::fromLatin1(QUrl::fromLocalFile(stock + "/été {2} 100%.jpg").toEncoded()),
         nullptr},
        {stock + "/dehors.jpg", "outside the stock folder"},
        {stock + "/../" + QFileInfo(drive).fileName(), "outside the stock folder"},
        {"/etc/hostname", "outside the stock folder"},
        {"file:///etc/hostname", "outside the stock folder"},
    };
    std::vector<std::tuple<std::string, QString, const char *, TTypedScope>> cases;
    for (const TTypedCase &c : kTypedCases)
        cases.emplace_back(c.typed, QString::fromLatin1(c.typed), c.refusal, TTypedScope());
    for (const auto &[typed, refusal] : stockCases)
        cases.emplace_back(TCarPreparation::PhotoKeys(typed), typed, refusal, TTypedScope(stock));
    // A car's step takes its own photos alone, not another file of the
    // folder (the cache's copies of other cars).
    const QString other = stock + "/a b (1)+.jpg";
    cases.emplace_back(TCarPreparation::PhotoKeys(other), other, "not one of the car's photos",
                       TTypedScope(stock, {stock + "/été {2} 100%.jpg"}));
    for (const auto &[keys, typed, refusal, stockFolder] : cases) {
        const TTypedCase c{keys.c_str(), refusal};
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(browser.Bridge()->FileFields().Arm(form->FoundFormIndex,
                                                       form->FoundElementIndex, stockFolder));
        // What the field held before goes with the first key.
        EXPECT_TRUE(SendKeys("{BS 90}", true));
        EXPECT_TRUE(SendKeys(c.typed, true));
        QElapsedTimer elapsed;
        elapsed.start();
        browser.Bridge()->FileFields().Disarm();
        EXPECT_LT(elapsed.elapsed(), 3000);
        EXPECT_EQ(testutil::RunInPage(browser, "String(document.forms[0].image.files.length)"),
                  c.refusal ? "0" : "1");
        QFile journal(journalPath);
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        const QJsonObject last =
            QJsonDocument::fromJson(journal.readAll().trimmed().split('\n').last()).object();
        EXPECT_EQ(last.value("typed").toString(), typed);
        EXPECT_EQ(last.value("event").toString(), c.refusal ? "refuse" : "attach");
        EXPECT_EQ(last.value("reason").toString(), c.refusal ? c.refusal : "");
    }
    Journal().EndRun("done");
    Journal().Close();
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}

// The keys the tool types give the page the user activation it needs to
// open the desktop's file chooser: asked for while the tool types, or when
// the typed file comes, it gives no file and shows nothing, the photo step
// goes on, and the file stays in the field however late the engine closes
// the refused chooser. The user's own click on the field, outside a
// workflow, still opens the dialog.
TEST_F(HostilePageTest, TheFileChooserAPageOpensWhileTheToolTypesShowsNothing)
{
    PlacePhoto("Projects/qmtx/Images/V1269038-01.jpg");

    TEmbeddedWB &browser = *form->EmbeddedWB1;
    int dialogs = 0;
    browser.Page()->FileDialog = [&](auto, auto, auto) {
        ++dialogs;
        return QStringList();
    };
    const std::pair<const char *, const char *> pages[] = {{"chooser.html", "1 1 1 0"},
                                                           {"chooser.html?again", "1 1 2 0"}};
    for (const auto &[page, expected] : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(LoadForTyping(page));
        // As the window's handlers run it: a chooser asked for after the
        // field is disarmed is refused too.
        TQuitWatcher::Instance().BeginWorkflow();
        form->AddPhoto("c:\\Projects\\qmtx\\Images\\V1269038-01.jpg");
        TQuitWatcher::Instance().EndWorkflow();
        // The refused chooser's close reaches the page in its own time.
        testutil::WaitUntil([&] { return testutil::RunInPage(browser, "String(emptied)") != "0"; },
                            1000);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(testutil::RunInPage(browser,
                                      "[image.files.length, uploads, pickers, emptied].join(' ')"),
                  expected);
    }

    const QStringList box =
        testutil::RunInPage(browser, "(r => (r.x + r.width / 2) + ' ' + (r.y + r.height / 2))"
                                     "(document.forms[0].image.getBoundingClientRect())")
            .split(' ');
    ASSERT_EQ(box.size(), 2);
    QTest::mouseClick(browser.View()->focusProxy(), Qt::LeftButton, {},
                      QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    EXPECT_TRUE(testutil::WaitUntil([&] { return dialogs == 1; }));
    browser.Page()->FileDialog = nullptr;
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}

// A field of 150 million characters: Show Fields lists the page within a
// few seconds, the field's value cut and the cut said, and the tool's
// memory holds a few MiB of it, not the whole.
TEST_F(HostilePageTest, ShowFieldsOnAFieldOf150MillionCharactersIsBounded)
{
    ASSERT_TRUE(testutil::Load(*form->EmbeddedWB1, "huge.html", 60000));
    testutil::ResetPeakResident();
    const int before = testutil::ResidentMiB();
    QElapsedTimer elapsed;
    elapsed.start();
    const QStringList lines = ShowFields().split('\n');
    EXPECT_LT(elapsed.elapsed(), 5000);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "before - text - avant");
    const QString cut = QStringLiteral("…[%1 caractères coupés]").arg(150'000'000 - 16384);
    EXPECT_EQ(lines[1], "huge - hidden - " + QString(16384, 'a') + cut);
    EXPECT_EQ(lines[2], "after - text - après");
    // Read by a late-bound call, the value comes cut at 1 Mi characters.
    const Variant forms = calls::Get(
        calls::Get(form->EmbeddedWB1->GetAutomationObject(), calls::Document), calls::Forms);
    const Variant first =
        calls::Get(forms, {TInvokeKind::Method, {TArgType::Integer}, "Item"}, {int32_t{0}});
    const Variant huge =
        calls::Get(first, {TInvokeKind::Method, {TArgType::Text}, "Item"}, {std::string("huge")});
    const std::u16string value = calls::Get(huge, {TInvokeKind::PropertyGet, {}, "value"}).ToText();
    EXPECT_EQ(QString::fromStdU16String(value),
              QString(1 << 20, 'a') +
                  QStringLiteral("…[%1 caractères coupés]").arg(150'000'000 - (1 << 20)));
    // The whole value would be 300 MiB as text, twice that on its way.
    EXPECT_LT(testutil::PeakResidentMiB() - before, 100);
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}

TEST_F(HostilePageTest, APageThatNeverGivesItsThreadBackCostsEachCallItsBound)
{
    TEmbeddedWB &browser = *form->EmbeddedWB1;
    browser.Bridge()->SetCallTimeout(1500);
    ASSERT_TRUE(testutil::Load(browser, "busy.html"));
    QTest::qWait(800);

    // The busy cursor shows while the handler waits, and goes with it,
    // although it ended with an error box.
    Qt::CursorShape during = Qt::ArrowCursor;
    QTimer::singleShot(500, form.get(), [&] {
        if (const QCursor *cursor = QGuiApplication::overrideCursor())
            during = cursor->shape();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    ShowFields();
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_EQ(during, Qt::BusyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(errors.Texts,
              QStringList{"Cette opération a été abandonnée car le délai d'attente a expiré."});
    errors.Texts.clear();

    // The window answers meanwhile: closed during the next call, the tool
    // is gone at once.
    QTimer::singleShot(0, form->Button2, &QPushButton::click);
    RequestCloseLater(300);
    elapsed.restart();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_LT(elapsed.elapsed(), 1200);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
    browser.Bridge()->SetCallTimeout(TPageBridge::kDefaultCallTimeoutMs);
}

TEST_F(HostilePageTest, AHundredThousandFieldsCanBeClosedDuringShowFields)
{
    ASSERT_TRUE(testutil::Load(*form->EmbeddedWB1, "many.html", 60000));
    QTimer::singleShot(0, form->Button2, &QPushButton::click);
    RequestCloseLater(1000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Timed from the close's delivery: before it, the window's thread may
    // be busy with the engine's own drawing of the huge page (Qt 6.8 on a
    // loaded machine held it 1.8 s), which no close can shorten.
    ASSERT_TRUE(closeSent.isValid());
    EXPECT_LT(closeSent.elapsed(), 1000);
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
}
