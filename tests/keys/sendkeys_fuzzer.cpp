// libFuzzer target: SendKeys on the recording platform, whose boxes are
// answered at once. The first byte picks the layout (bit 0) and whether key
// messages are pumped (bit 1); the rest is the script. Besides the sanitizers'
// findings, a broken rule of the interpreter aborts the run.

#include "automation/errors.h"
#include "keys/keynametable.h"
#include "keys/keyscript.h"
#include "tests/support/recordingkeyplatform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Prints the broken rule and aborts, so libFuzzer reports the input as a crash and keeps it.
void Require(bool Condition, const char *What)
{
    if (!Condition) {
        std::fprintf(stderr, "broken rule: %s\n", What);
        std::abort();
    }
}

// Checks each event as it is sent rather than keeping them: a script may ask
// for millions of presses.
class TCheckingPlatform : public TRecordingKeyPlatform {
public:
    using TRecordingKeyPlatform::TRecordingKeyPlatform;

    void keybd_event(uint8_t bVk, uint8_t bScan, uint32_t dwFlags, uintptr_t dwExtraInfo) override
    {
        // Allowing only 0 to 3 means any flag bit above the two lowest fails the check.
        Require(dwFlags <= 3, "flags are 0 to 3");
        // Comparing the two booleans checks both ways: the flag is set for every key in the set,
        // and for no other key.
        Require(((dwFlags & KEYEVENTF_EXTENDEDKEY) != 0) == ExtendedKeySet.Contains(bVk),
                "the extended flag marks exactly the extended keys");
        Require(bScan == Layout().ScanCode(bVk), "the scan code is the layout's");
        Require(bVk != 0x90, "NumLock is toggled, never pressed");
        Require(dwExtraInfo == 0, "no extra information");
        // The base call comes after the checks, so an event that breaks a rule aborts before it is
        // passed on.
        TRecordingKeyPlatform::keybd_event(bVk, bScan, dwFlags, dwExtraInfo);
    }
};

bool AnyModifierDown(const TRecordingKeyPlatform &Platform)
{
    return Platform.IsDown(0x10) || Platform.IsDown(0x11) || Platform.IsDown(0x12);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // An empty input has no control byte, so nothing is run.
    if (Size == 0)
        return 0;
    // For example, a first byte of 3 gives French with pumping, and 2 gives United States with
    // pumping.
    const bool French = Data[0] & 1;
    const bool Pump = Data[0] & 2;
    const std::string Keys(reinterpret_cast<const char *>(Data + 1), Size - 1);
    // SendKeys gets every byte after the control byte, but the checks below use only the part
    // before the first NUL; with no NUL, find gives npos and substr keeps the whole string.
    const std::string Script = Keys.substr(0, Keys.find('\0'));

    TCheckingPlatform Platform(French ? TKeyboardLayout::French()
                                      : TKeyboardLayout::UnitedStates());
    Platform.SetKeepEvents(false);
    bool Result = false;
    try {
        Result = SendKeys(Platform, Keys, Pump);
    } catch (const EConvertError &Error) {
        const std::string Message = Error.Message();
        const std::string Tail = "' n'est pas une valeur entière correcte";
        // The size bound makes the leading quote a separate character from the tail, so the
        // shortest message that passes is a quote followed by the tail.
        Require(Message.size() >= Tail.size() + 1 && Message.front() == '\'' &&
                    Message.compare(Message.size() - Tail.size(), Tail.size(), Tail) == 0,
                "the conversion error's message");
        // The early return skips the box and pump checks after a conversion error.
        Require(!AnyModifierDown(Platform), "no modifier down after a conversion error");
        return 0;
    }

    for (const auto &Box : Platform.Boxes()) {
        Require(Box.Caption == "SendKeys" && Box.Type == TKeyPlatform::MB_OK,
                "box caption and style");
        Require(Box.Text == "Invalid KeyName" || Box.Text == "Invalid Key Name" ||
                    Box.Text == "No Close",
                "box text");
    }
    // With pumping on, an 8-event script must give 8 pumps; with it off, none.
    Require(Platform.PumpCount() == (Pump ? Platform.EventCount() : 0),
            "one pump per event when asked");
    if (!Result) {
        const bool Empty = Script.empty() && Platform.EventCount() == 0 && Platform.Boxes().empty();
        // Only the last box is looked at for the unclosed-brace case.
        const bool NoClose =
            !Platform.Boxes().empty() && Platform.Boxes().back().Text == "No Close";
        Require(Empty || NoClose, "false only for an empty script or an unclosed brace");
        Require(!AnyModifierDown(Platform), "no modifier down after an unclosed brace");
    } else {
        Require(!Script.empty(), "an empty script is false");
        for (const auto &Box : Platform.Boxes())
            Require(Box.Text != "No Close", "a finished script had no unclosed brace");
        // A script with a '(' is exempt, since an unclosed group may leave modifiers down.
        if (Script.find('(') == std::string::npos)
            Require(!AnyModifierDown(Platform), "only an unclosed group keeps modifiers down");
    }
    return 0;
}
