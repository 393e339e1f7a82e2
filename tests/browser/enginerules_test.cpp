// Regression tests of the ways the engine can hang, abort or crash the tool.
#include "automation/errors.h"
#include "browser/pagebridge.h"
#include "browser/webpage.h"
#include "tests/support/browsertest.h"
#include "waits/messagepump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineProfile>

#include <signal.h>

using EngineRulesTest = BrowserTest;

TEST_F(EngineRulesTest, NestedCallFromAPostedEventAfterThePageSatIdleIsAnswered)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    // Each of the eight runs lets the page sit idle a little longer than the last, 20, 25 and so
    // on up to 55 ms, before asking it for something.
    for (int run = 0; run < 8; ++run) {
        Sleep(20 + run * 5);
        int length = -1;
        // The zero-delay timer makes the nested call run from the event loop, as a posted event,
        // and not straight from the test body. length starts at -1 so that any answer the call
        // gives ends the wait.
        QTimer::singleShot(0,
                           [&] { length = Call(Call(Document(), "forms"), "Length").ToInteger(); });
        ASSERT_TRUE(testutil::WaitUntil([&] { return length != -1; }, 10000)) << "run " << run;
        EXPECT_EQ(length, 2);
    }
}

TEST_F(EngineRulesTest, RendererKilledDuringACallEndsItWithAnError)
{
    ASSERT_TRUE(testutil::Load(*browser, "slow.html"));
    // The first element of the first form of slow.html; clicking it keeps the page's script busy,
    // which is what the time bound below tells apart from the crash.
    const Variant spin = Item(Item(Call(Document(), "forms"), 0), 0);
    // The renderer is killed half a second into the call. Coming in under 3500 ms shows the call
    // ended on the crash rather than when the spin finished.
    QTimer::singleShot(500, [&] { ::kill(browser->Page()->renderProcessPid(), SIGKILL); });
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        Call(spin, "click");
        ADD_FAILURE() << "the call survived its renderer";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), ole::RPC_E_DISCONNECTED);
    }
    EXPECT_LT(elapsed.elapsed(), 3500) << "the call waited for the spin instead of the crash";
    // Nothing of the dead page answers, and the browser loads the next page.
    EXPECT_THROW(Call(spin, "name"), EOleSysError);
    // Once the renderer is gone, the Document property reads empty until a new page loads.
    EXPECT_TRUE(browser->ReadProperty(DISPID_DOCUMENT).IsEmpty());
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    EXPECT_EQ(Call(Call(Document(), "forms"), "Length").ToInteger(), 2);
}

TEST_F(EngineRulesTest, CallEndsAtItsTimeBoundWhenThePageDoesNotAnswer)
{
    ASSERT_TRUE(testutil::Load(*browser, "slow.html"));
    // A one-second bound, which the spin outlasts, so the call has to end on the time-out.
    browser->Bridge()->SetCallTimeout(1000);
    const Variant spin = Item(Item(Call(Document(), "forms"), 0), 0);
    try {
        Call(spin, "click");
        ADD_FAILURE() << "no time-out";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), ole::RPC_E_TIMEOUT);
    }
    // The late answer is dropped; the next call gets its own.
    browser->Bridge()->SetCallTimeout(TPageBridge::kDefaultCallTimeoutMs);
    EXPECT_EQ(Call(spin, "name").ToUtf8(), "spin");
}

TEST_F(EngineRulesTest, PageDestroyedDuringACallEndsItWithAnError)
{
    // A page and bridge made by hand, apart from the fixture's browser, so the test can delete the
    // page while a request is pending.
    QWebEngineProfile profile;
    auto *page = new TWebPage(&profile, nullptr);
    TPageBridge bridge(page);
    page->SetBridge(&bridge);
    page->load(QUrl(testutil::PageUrl("slow.html")));
    // Ready state 4 and not busy mark the page as fully loaded.
    ASSERT_TRUE(testutil::WaitUntil([&] { return bridge.ReadyState() == 4 && !bridge.Busy(); }));

    // The deletion runs from the event loop that the blocking Request below keeps turning.
    QTimer::singleShot(300, [&] { delete page; });
    const QJsonObject clickSpin{{"op", "invoke"}, {"doc", bridge.DocumentId()},
                                {"h", 0},         {"name", "title"},
                                {"kind", "get"},  {"args", QJsonArray()}};
    // Keep the renderer busy so the answer cannot come before the page goes.
    page->runJavaScript("document.forms[0].spin.click()");
    try {
        bridge.Request(clickSpin);
        ADD_FAILURE() << "the call outlived its page";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode(), ole::RPC_E_DISCONNECTED);
    }
    // With the page gone, a fresh request fails as well, rather than waiting.
    EXPECT_THROW(bridge.Request(clickSpin), EOleSysError);
}

TEST_F(EngineRulesTest, AnExceptionInsideAnEngineCallbackIsRaisedByTheNextCall)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    bool callbackCallFailed = false;
    // The handler runs inside the engine's console-message callback while the engine is blocked
    // waiting for it.
    QObject::connect(browser->Page(), &TWebPage::consoleMessage, browser.get(),
                     [&](int, const QString &message) {
                         if (message == QLatin1String("call from the callback")) {
                             // The engine is blocked here: the call must fail
                             // at once rather than wait forever.
                             try {
                                 Call(Document(), "title");
                             } catch (const EOleSysError &e) {
                                 callbackCallFailed =
                                     e.ErrorCode() == ole::RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
                             }
                         }
                         // This exception cannot travel back through the engine. The test expects
                         // it to come out of the tool's next call.
                         if (message == QLatin1String("throw"))
                             throw EOleError("levée dans un rappel");
                     });
    testutil::RunInPage(*browser, "console.log('call from the callback'); console.log('throw')");
    ASSERT_TRUE(testutil::WaitUntil([&] { return callbackCallFailed; }));
    EXPECT_THROW(
        {
            try {
                Call(Document(), "title");
            } catch (const EOleError &e) {
                EXPECT_EQ(e.Message(), "levée dans un rappel");
                // Rethrown so that EXPECT_THROW sees the error class after its message has been
                // checked.
                throw;
            }
        },
        EOleError);
    // The held error is raised only once: the call after it answers normally.
    EXPECT_EQ(Call(Document(), "title").ToUtf8(), "Deux formulaires");
}

TEST_F(EngineRulesTest, HandlesOfAPageAreReleasedWithTheirLastVariant)
{
    ASSERT_TRUE(testutil::Load(*browser, "forms.html"));
    // The bridge's "count" request reports how many page objects it still holds, nested under
    // value.v.
    const auto heldHandles = [&] {
        const QJsonObject answer = browser->Bridge()->Request({{"op", "count"}});
        return answer.value("value").toObject().value("v").toInt();
    };
    {
        const Variant forms = Call(Document(), "forms");
        // Each pass makes a temporary Item variant. Holding at least 2 means the document and the
        // forms collection at least.
        for (int i = 0; i < 200; ++i)
            Call(Item(forms, 0), "name");
        EXPECT_GE(heldHandles(), 2);
    }
    // Releases travel with the next request: only the document is left.
    EXPECT_EQ(heldHandles(), 1);
}
