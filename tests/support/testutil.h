#pragma once

#include "app/errordisplay.h"
#include "tests/support/testwait.h"

#include <QString>
#include <QStringList>

#include <functional>

class TEmbeddedWB;

namespace practice {
class PracticeSite;
}

// Helpers shared by the tests that run the real engine. The test main starts
// the test server, routes the browser through it and makes the application
// object; everything here waits by running the event loop.
namespace testutil {

// The address of a page of tests/resources/pages, through the test server.
QString PageUrl(const QString &page);

// The targets of the requests the test server received so far, in order.
QStringList TestServerRequests();

// Navigates and waits until the page is complete; false on time-out.
bool Load(TEmbeddedWB &browser, const QString &page, int timeoutMs = 15000);

// Loads a page the test then types into. On the offscreen platform the keys
// delivered to the browser sometimes never reach a page loaded in it (seen
// in about one run of a suite in four, for every key of the page): the
// browser takes the focus, pressProbeKey presses a key that types nothing
// (Shift), and the page is loaded again until it sees it. False when it
// never does, or the page does not load.
bool LoadForTyping(TEmbeddedWB &browser, const QString &page,
                   const std::function<void()> &pressProbeKey);

// Runs script in the page's main world and returns its result as text.
QString RunInPage(TEmbeddedWB &browser, const QString &script);

// The test process's resident memory, now and at its peak since the last
// ResetPeakResident(), in MiB (/proc/self/status).
int ResidentMiB();
int PeakResidentMiB();
void ResetPeakResident();

// The practice site the browser is routed to, in test programs made with
// nvk_add_practice_test.
practice::PracticeSite &PracticeSite();

// Qt warnings and page console errors fail the running test unless a
// pattern here matches them. Cleared after each test.
void ExpectWarning(const QString &pattern);

// Console errors of a page count as warnings of the test.
void WatchConsole(TEmbeddedWB &browser);

// Takes the boxes of the default error handler instead of showing them.
class TCapturingPresenter : public TErrorPresenter {
public:
    TCapturingPresenter();
    ~TCapturingPresenter() override;
    void ShowError(const QString &caption, const QString &text) override;

    QStringList Captions;
    QStringList Texts;

private:
    TErrorPresenter *previous_;
};

} // namespace testutil
