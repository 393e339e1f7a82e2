/*
 * Carries out the steps workflows take on the embedded browser's page. Find stores the matched
 * element's form and element positions in index variables the owner holds by reference. It also
 * remembers the type and name looked for, so CallFound acts on and journals whatever the last Find
 * matched, and Find must come first. OpenPage navigates, waits and captures the document and first
 * form. TypePhoto focuses the file field, types a path and presses the upload button. AddPhoto
 * follows it with a fixed pause, while SendPhoto polls load and request counters until the site
 * answers or the bound runs out.
 */
#include "workflows/formsteps.h"

#include "browser/armedtyping.h"
#include "browser/embeddedwb.h"
#include "browser/pagebridge.h"
#include "diagnostics/logging.h"
#include "formauto/formlookup.h"
#include "journal/journal.h"
#include "keys/keyscript.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "waits/tickclock.h"
#include "workflows/workflowreport.h"

#include <string_view>

namespace {

constexpr uint32_t kInteractiveLimitMs = 30000;

} // namespace

TFormSteps::TFormSteps(TEmbeddedWB &Browser, int32_t &FoundFormIndex, int32_t &FoundElementIndex)
    : browser_(Browser), foundFormIndex_(FoundFormIndex), foundElementIndex_(FoundElementIndex)
{}

// The positions go into the references shared with the owner, so they outlive this object and are
// overwritten by each later Find.
bool TFormSteps::Find(const char *Type, const char *Name, int32_t Occurrence)
{
    foundType_ = Type;
    foundName_ = Name;
    return FindFormElement(browser_, Type, Name, Occurrence, foundFormIndex_, foundElementIndex_);
}

void TFormSteps::CallFound(const char *Method)
{
    // Only clicks are journaled, using the last Find's name and type, even when that Find failed.
    if (std::string_view(Method) == "click")
        Journal().Click(QString::fromUtf8(foundName_), QString::fromUtf8(foundType_));
    CallFoundElement(browser_, foundFormIndex_, foundElementIndex_, Method);
}

void TFormSteps::WaitForInteractive()
{
    const uint32_t start = GetTickCount();
    // A ready state below 3 means the page is not yet interactive. The unsigned cast keeps the
    // elapsed time right when the tick counter wraps.
    while (browser_.ReadProperty(DISPID_READYSTATE).ToInteger() < 3) {
        if (Stopping() || static_cast<uint32_t>(GetTickCount() - start) > kInteractiveLimitMs)
            break;
        Sleep(50);
    }
}

TOpenPage TFormSteps::TakeOpenPage()
{
    TOpenPage page;
    page.Document = IHTMLDocument2(browser_.ReadProperty(DISPID_DOCUMENT));
    // With no document, the page comes back with a null form and Usable false.
    if (page.Document.IsNull())
        return page;
    page.FirstForm = GetFormByIndex(page.Document, 0);
    const Variant window = page.Document.parentWindow();
    page.Usable = !window.IsEmpty() && !window.IsNull();
    return page;
}

TOpenPage TFormSteps::OpenPage(const std::string &Address)
{
    browser_.Navigate(QString::fromStdString(Address));
    browser_.WaitForPage(kPageWaitMs);
    return TakeOpenPage();
}

bool TFormSteps::TypePhoto(const std::string &Keys, const TTypedScope &Scope, bool WaitAfterUpload)
{
    bool taken = false;
    // Without the file field, nothing is typed and the result is false.
    if (Find("file", "image", 1)) {
        qCDebug(lcWorkflow) << "AddPhoto: focusing the file field";
        browser_.FocusBrowser();
        WaitForInteractive();
        CallFound("focus");
        WaitForInteractive();
        qCDebug(lcWorkflow) << "AddPhoto: typing the path";
        // The pauses before end early once the window is closed; nothing
        // is typed after that.
        AbortIfQuitting();
        // The typing object must exist before the keys are sent; End() afterwards reports whether
        // the field took the file.
        TArmedTyping typing(browser_.Bridge()->FileFields(), foundFormIndex_, foundElementIndex_,
                            Scope);
        SendKeys(Keys, false);
        PumpMessages();
        WaitForInteractive();
        PumpMessages();
        taken = typing.End();
        // This second Find replaces the file field's stored position with the button's.
        if (Find("button", "", 1)) {
            qCDebug(lcWorkflow) << "AddPhoto: uploading";
            CallFound("click");
            if (WaitAfterUpload)
                WaitForInteractive();
        }
    }
    PumpMessages();
    return taken;
}

bool TFormSteps::AddPhoto(const std::string &Keys, const QString &Label, TWorkflowReport *Report)
{
    // Uses the default scope and waits after the upload. The 5 s pause runs whether or not the
    // photo was taken.
    const bool taken = TypePhoto(Keys);
    qCDebug(lcWorkflow) << "AddPhoto: pausing";
    if (Report && !Label.isEmpty())
        Report->Progress(Label + QStringLiteral(" : pause de 5 s"));
    Sleep(5000);
    return taken;
}

TFormSteps::TPhotoSent TFormSteps::SendPhoto(const std::string &Keys, const TTypedScope &Scope,
                                             uint32_t MinPauseMs)
{
    TPageBridge &bridge = *browser_.Bridge();
    const TLoadState &state = bridge.LoadState();
    // What the page had done before: a load, a request with a body.
    const int navigations = state.NavigationsBegun();
    const int loads = state.LoadsEnded();
    const int requests = bridge.Requests().Mark();
    TPhotoSent sent;
    sent.Taken = TypePhoto(Keys, Scope, false);
    const uint32_t start = GetTickCount();
    // The loop runs only for a taken photo; otherwise AnswerMs is just the time since the typing
    // returned.
    while (sent.Taken) {
        if (state.NavigationsBegun() > navigations) {
            sent.Answered = state.LoadsEnded() > loads && !state.Busy();
        } else {
            sent.Answered = !state.Busy() && bridge.Requests().SentSince(requests) > 0 &&
                            bridge.Requests().AllEndedSince(requests);
        }
        // The answer is checked before the bound, so a reply seen at the last poll still counts.
        if (sent.Answered || static_cast<uint32_t>(GetTickCount() - start) > photoAnswerMs_)
            break;
        Sleep(20);
        AbortIfQuitting();
    }
    sent.AnswerMs = static_cast<uint32_t>(GetTickCount() - start);
    qCDebug(lcWorkflow) << "SendPhoto: taken" << sent.Taken << "answered" << sent.Answered << "in"
                        << sent.AnswerMs << "ms";
    if (MinPauseMs > 0) {
        Sleep(MinPauseMs);
        AbortIfQuitting();
    }
    return sent;
}

QString TFormSteps::PhotoDetail(const QString &Where, int Number, int Count,
                                const QString &FileName, bool Taken)
{
    // For example, "REF1, photo 2 sur 5 (a.jpg) : prise par la page", where the two-argument arg()
    // fills %4 and %5 in a single pass.
    return QStringLiteral("%1, photo %2 sur %3 (%4) : %5")
        .arg(Where)
        .arg(Number)
        .arg(Count)
        .arg(FileName, Taken ? QStringLiteral("prise par la page") : QStringLiteral("non prise"));
}
