/*
 * Helpers for engine tests that wait by polling the event loop. They load pages through the test
 * server, run page scripts and read memory figures from /proc. They also route expected warnings,
 * page console errors and error boxes to where the test main's checks can see them.
 */
#include "tests/support/testutil.h"

#include "browser/embeddedwb.h"
#include "browser/webpage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace testutil {

QStringList &ExpectedWarnings()
{
    // One list serves the whole process; the test main's listener clears it after every test.
    static QStringList patterns;
    return patterns;
}

QString PageUrl(const QString &page)
{
    return QStringLiteral("http://test.nvk.test/") + page;
}

bool Load(TEmbeddedWB &browser, const QString &page, int timeoutMs)
{
    browser.Navigate(PageUrl(page));
    return WaitUntil([&] { return browser.ReadyState() == 4 && !browser.Busy(); }, timeoutMs);
}

bool LoadForTyping(TEmbeddedWB &browser, const QString &page,
                   const std::function<void()> &pressProbeKey)
{
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (!Load(browser, page))
            return false;
        browser.FocusBrowser();
        // Counts only trusted keyups, caught in the capture phase, so events made by a script
        // never satisfy the probe.
        RunInPage(browser, "window.probeKeys = 0; addEventListener('keyup', "
                           "(e) => { if (e.isTrusted) ++probeKeys; }, true); 0");
        pressProbeKey();
        // Exactly one key must arrive within a second; otherwise the page is loaded again, up to
        // five times in all.
        if (WaitUntil([&] { return RunInPage(browser, "String(probeKeys)") == "1"; }, 1000))
            return true;
        std::fprintf(stderr, "%s: the page took no key, loaded again\n", qPrintable(page));
    }
    return false;
}

QString RunInPage(TEmbeddedWB &browser, const QString &script)
{
    bool done = false;
    QString result;
    browser.Page()->runJavaScript(script, [&](const QVariant &value) {
        result = value.toString();
        done = true;
    });
    // Uses the default 15 s wait; if no answer comes, the result stays empty.
    WaitUntil([&] { return done; });
    return result;
}

namespace {

int StatusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Lines read like "VmRSS:   123456 kB", and 123456 / 1024 gives 120 MiB. A missing field
        // or an unreadable file gives -1.
        if (line.startsWith(field + ':'))
            return int(line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() /
                       1024);
    }
    return -1;
}

} // namespace

int ResidentMiB()
{
    return StatusMiB("VmRSS");
}

int PeakResidentMiB()
{
    return StatusMiB("VmHWM");
}

void ResetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void ExpectWarning(const QString &pattern)
{
    ExpectedWarnings().append(pattern);
}

void WatchConsole(TEmbeddedWB &browser)
{
    // Page errors become Qt warnings, so the test main's handler fails the test unless an
    // ExpectWarning pattern matches them.
    QObject::connect(browser.Page(), &TWebPage::consoleMessage, browser.Page(),
                     [](int level, const QString &message, int line, const QString &source) {
                         if (level == QWebEnginePage::ErrorMessageLevel)
                             qWarning("page console error: %s (%s:%d)", qPrintable(message),
                                      qPrintable(source), line);
                     });
}

// Installs itself on construction and puts back the presenter it replaced on destruction, so
// nested captures unwind in order.
TCapturingPresenter::TCapturingPresenter() : previous_(SetErrorPresenter(this)) {}

TCapturingPresenter::~TCapturingPresenter()
{
    SetErrorPresenter(previous_);
}

void TCapturingPresenter::ShowError(const QString &caption, const QString &text)
{
    Captions.append(caption);
    Texts.append(text);
}

} // namespace testutil
