#pragma once

#include "automation/htmlinterfaces.h"
#include "browser/typedfile.h"

#include <QString>

#include <cstdint>
#include <string>

class TEmbeddedWB;
class TWorkflowReport;

// The open page's document and its first form; no document or no window
// means there is nothing to work on.
struct TOpenPage {
    IHTMLDocument2 Document;
    IHTMLFormElement FirstForm;
    bool Usable = false;
};

// The steps every workflow makes on the open page: element lookups that
// keep the window's element position, clicks and focus on what they found
// (each click written in the journal), the wait for an interactive page,
// and the photo step's typing of a path into the page's file field.
class TFormSteps {
public:
    static constexpr uint32_t kPageWaitMs = 10000;

    TFormSteps(TEmbeddedWB &Browser, int32_t &FoundFormIndex, int32_t &FoundElementIndex);

    TEmbeddedWB &Browser() const { return browser_; }

    bool Find(const char *Type, const char *Name, int32_t Occurrence);
    void CallFound(const char *Method);

    // Polls the ready state every 50 ms until the page is interactive, for
    // 30 seconds at most, without running any handler of the window.
    void WaitForInteractive();

    // The document and first form of the page shown now.
    TOpenPage TakeOpenPage();
    // Navigates, waits for the page (10 s at most) and takes it.
    TOpenPage OpenPage(const std::string &Address);

    // The photo step up to its pause: finds the file field "image", gives
    // it the focus, types Keys into it, and presses the page's first button
    // without a name. True when the field took the file the keys named. A
    // stock's photos name where their files lie. GO waits for an
    // interactive page after the press; a stock car's step waits for the
    // site's answer itself.
    bool TypePhoto(const std::string &Keys, const TTypedScope &Scope = {},
                   bool WaitAfterUpload = true);
    // The photo step, as GO and a stock car take it: the typing above, then
    // the pause of 5 s, said on the report as Label's pause when there are
    // both. True when the field took the file.
    bool AddPhoto(const std::string &Keys, const QString &Label, TWorkflowReport *Report);

    // What became of a photo a stock car's step sent: whether the field
    // took it, whether the site answered, and in how long after the typing.
    struct TPhotoSent {
        bool Taken = false;
        bool Answered = false;
        uint32_t AnswerMs = 0;
    };
    static constexpr uint32_t kPhotoAnswerMs = 30000;
    // The bound on the site's answer to a photo (tests shorten it).
    uint32_t PhotoAnswerMs() const { return photoAnswerMs_; }
    void SetPhotoAnswerMs(uint32_t Ms) { photoAnswerMs_ = Ms; }
    // A stock car's photo step: the typing above, then, instead of a fixed
    // pause, the site's answer to the photo: the page the button loaded,
    // or, for a page that sent the photo by script and stayed, the end of
    // each request with a body its scripts sent since the typing began, as
    // the tool saw them; 30 s at most. Then MinPauseMs more, for a site
    // that wants a slower pace. Nothing is awaited for a photo the field
    // did not take.
    TPhotoSent SendPhoto(const std::string &Keys, const TTypedScope &Scope, uint32_t MinPauseMs);
    // A photo's line in the status line's tooltip: where it went (a form,
    // a car), which one of how many, its file's name and whether the page
    // took it.
    static QString PhotoDetail(const QString &Where, int Number, int Count, const QString &FileName,
                               bool Taken);

private:
    TEmbeddedWB &browser_;
    // What the last lookup looked for, which is what it found when it did.
    const char *foundType_ = "";
    const char *foundName_ = "";
    int32_t &foundFormIndex_;
    int32_t &foundElementIndex_;
    uint32_t photoAnswerMs_ = kPhotoAnswerMs;
};
