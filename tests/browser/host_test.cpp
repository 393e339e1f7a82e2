/*
 * Tests the embedding browser widget: its state before any load, how page dialogs, beforeunload
 * and keystrokes are handled, when FocusBrowser may act, the user agent it sends, and that each
 * bridge script module parses on its own. The local helpers send synthetic key events straight to
 * the view's focus proxy. kPageHooks installs page-side recorders, whose contents the tests read
 * back with RunInPage.
 */
#include "automation/errors.h"
#include "browser/webpage.h"
#include "tests/support/browsertest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

using HostTest = BrowserTest;

namespace {

// A key press and release as the keyboard delivers them to the focused widget.
void TypeKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event carries the character the key would type. For example, Key_N gives "n", and "N"
    // with Shift; Ctrl leaves the text lower case.
    QString text = QKeySequence(key).toString().toLower();
    if (modifiers & Qt::ShiftModifier)
        text = text.toUpper();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    // sendEvent delivers each event at once, so the press always reaches the widget before its
    // release.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// The probe key of testutil::LoadForTyping: a Shift, which types nothing,
// to the widget that takes the browser's keys.
void PressShift(TEmbeddedWB &browser)
{
    QWidget *focus = browser.View()->focusProxy();
    // Waits until the focus proxy holds the application focus, so the probe goes to the widget
    // that passes keys to the page.
    testutil::WaitUntil([&] { return QApplication::focusWidget() == focus; });
    // No text goes with the Shift, so the probe types nothing into the page.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QCoreApplication::sendEvent(focus, &release);
}

} // namespace

TEST_F(HostTest, StartsWithoutADocument)
{
    EXPECT_TRUE(browser->ReadProperty(DISPID_DOCUMENT).IsEmpty());
    EXPECT_EQ(browser->ReadProperty(DISPID_READYSTATE).ToInteger(), 0);
    EXPECT_FALSE(browser->ReadProperty(DISPID_BUSY).AsBoolean());
    // The automation object's own members, whatever their case.
    EXPECT_TRUE(Document().IsEmpty());
    // The upper-case name still reaches the ready-state member, which reads 0 before any load.
    EXPECT_EQ(Call(browser->GetAutomationObject(), "READYSTATE").ToInteger(), 0);
    // A call on the empty Document is refused with EVariantInvalidOpError, not sent anywhere.
    EXPECT_THROW(Call(Document(), "forms"), EVariantInvalidOpError);
}

// Records the keys the page sees, and shows its dialog boxes on demand.
const char *const kPageHooks = R"(
    window.keys = [];
    document.addEventListener('keydown', (e) => {
        if (e.key !== 'Control' && e.key !== 'Shift')
            keys.push((e.ctrlKey ? 'C' : '') + (e.shiftKey ? 'S' : '') + e.key.toLowerCase());
    });
    window.dialogs = [];
    window.showDialogs = () => {
        alert('alerte');
        dialogs.push('confirm:' + confirm('sûr ?'));
        dialogs.push('prompt:' + prompt('nom ?'));
    };
    window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'rester'; });
    document.forms[0].city.focus();
)";

TEST_F(HostTest, PagesShowNoDialogsAndLeaveDespiteBeforeUnload)
{
    ASSERT_TRUE(testutil::LoadForTyping(*browser, "forms.html", [this] { PressShift(*browser); }));
    testutil::RunInPage(*browser, kPageHooks);
    testutil::RunInPage(*browser, "showDialogs()");
    // The dialogs are answered without being shown: confirm gets false and prompt gets null; alert
    // has no answer to record.
    EXPECT_EQ(testutil::RunInPage(*browser, "dialogs.join(',')"), "confirm:false,prompt:null");

    // A key typed into the page is a user gesture: the beforeunload handler
    // now objects to leaving, and the page is left all the same.
    browser->FocusBrowser();
    QWidget *focus = browser->View()->focusProxy();
    ASSERT_TRUE(testutil::WaitUntil([&] { return QApplication::focusWidget() == focus; }));
    // Typing "a" is a user gesture, so the page's beforeunload handler is now allowed to object.
    // The Load succeeding afterwards, with the new title, shows the page was left anyway.
    TypeKey(focus, Qt::Key_A);
    ASSERT_TRUE(
        testutil::WaitUntil([&] { return testutil::RunInPage(*browser, "keys.join()") == "a"; }));
    ASSERT_TRUE(testutil::Load(*browser, "image.html"));
    EXPECT_EQ(testutil::RunInPage(*browser, "document.title"), "Image");
}

TEST_F(HostTest, CtrlNIsDiscardedButCtrlShiftNAndNAreNot)
{
    ASSERT_TRUE(testutil::LoadForTyping(*browser, "forms.html", [this] { PressShift(*browser); }));
    testutil::RunInPage(*browser, kPageHooks);
    browser->FocusBrowser();
    QWidget *focus = browser->View()->focusProxy();
    ASSERT_TRUE(testutil::WaitUntil([&] { return QApplication::focusWidget() == focus; }));
    // Ctrl+N must never reach the page, while Ctrl+Shift+N and a plain N do. The recorder writes
    // them as CSn and n.
    TypeKey(focus, Qt::Key_N, Qt::ControlModifier);
    TypeKey(focus, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    TypeKey(focus, Qt::Key_N);
    TypeKey(focus, Qt::Key_M, Qt::ControlModifier);
    // Ctrl+M comes last: once it is there, all that was let through is.
    ASSERT_TRUE(testutil::WaitUntil(
        [&] { return testutil::RunInPage(*browser, "keys.includes('Cm')") == "true"; }));
    // The recorder skips bare Control and Shift presses, so exactly three entries remain, in the
    // order typed.
    EXPECT_EQ(testutil::RunInPage(*browser, "keys.join(',')"), "CSn,n,Cm");
}

TEST_F(HostTest, FocusBrowserNeedsAVisibleEnabledWindow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *container = new QWidget(&window);
    layout->addWidget(container);
    // The host sits two levels down, window then container, so that hiding or disabling either one
    // can be tried.
    auto *host = new TEmbeddedWB(container);
    (new QVBoxLayout(container))->addWidget(host);

    // A hidden container: nothing happens, nothing is raised.
    window.show();
    // With only the container hidden, FocusBrowser does nothing and raises nothing.
    container->hide();
    EXPECT_NO_THROW(host->FocusBrowser());
    container->show();

    // Disabling the window makes FocusBrowser raise EInvalidOperation with this message.
    window.setEnabled(false);
    try {
        host->FocusBrowser();
        ADD_FAILURE() << "focus given to a disabled window";
    } catch (const EInvalidOperation &e) {
        EXPECT_EQ(e.Message(), "Impossible de focaliser une fenêtre désactivée ou invisible");
    }
    window.setEnabled(true);
    // Hiding the whole window, unlike hiding the container, also raises.
    window.hide();
    EXPECT_THROW(host->FocusBrowser(), EInvalidOperation);

    window.show();
    EXPECT_NO_THROW(host->FocusBrowser());
    EXPECT_TRUE(testutil::WaitUntil(
        [&] {
            // Success means the application focus lands on some widget inside the host, not
            // necessarily on the host itself.
            return QApplication::focusWidget() && host->isAncestorOf(QApplication::focusWidget());
        },
        5000));
}

TEST_F(HostTest, SendsTheEnginesOwnUserAgent)
{
    // The echo-agent page writes back the User-Agent header the request carried.
    ASSERT_TRUE(testutil::Load(*browser, "echo-agent"));
    const QString agent = testutil::RunInPage(*browser, "document.body.innerText");
    EXPECT_TRUE(agent.contains("QtWebEngine")) << agent.toStdString();
}

// Each module of the bridge script is a whole unit that parses alone, as
// the engine parses it.
TEST_F(HostTest, EachModuleOfTheBridgeScriptParsesAlone)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    // NVK_BRIDGE_DIR is a build-time path. Exactly five .js modules are expected there.
    const QStringList modules =
        QDir(QStringLiteral(NVK_BRIDGE_DIR)).entryList({QStringLiteral("*.js")}, QDir::Files);
    EXPECT_EQ(modules.size(), 5);
    for (const QString &module : modules) {
        QFile file(QStringLiteral(NVK_BRIDGE_DIR "/") + module);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << module.toStdString();
        // The source is JSON-encoded as a one-element array so that its text becomes a valid
        // JavaScript string literal; [0] picks it out again.
        const QByteArray source = QJsonDocument(QJsonArray{QString::fromUtf8(file.readAll())})
                                      .toJson(QJsonDocument::Compact);
        // new Function compiles the module without running it. A syntax error returns its own text
        // in place of 'parses', and that text shows up in the failure.
        EXPECT_EQ(testutil::RunInPage(*browser, "(() => { try { new Function(" +
                                                    QString::fromUtf8(source) +
                                                    "[0]); return 'parses'; } catch (e) { "
                                                    "return String(e); } })()"),
                  "parses")
            << module.toStdString();
    }
}
