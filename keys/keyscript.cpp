/*
 * Types a key script as a series of key events sent through a TKeyPlatform. SendKeys builds one
 * TKeyScript per call, and Run walks the script one character at a time. The prefixes "+", "^" and
 * "%" press Shift, Ctrl and Alt and mark them pending, "(" and ")" open and close a group that
 * keeps them held, BraceItem parses "{...}" items, and any other character goes through
 * VkKeyScanA. Key presses go through PressShiftedKey and PressVirtualKey to SendKeyEvent, which
 * can pump the platform's messages after each event. Pending modifiers are released after the next
 * key, at the group's close, or on an error or exception.
 */
#include "keys/keyscript.h"

#include "keys/keynametable.h"
#include "keys/keyplatform.h"
#include "keys/strtoint.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

constexpr uint8_t VK_RETURN = 0x0D;
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12;
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_OEM_4 = 0xDB;
constexpr uint8_t VK_OEM_6 = 0xDD;

constexpr uint16_t NoKey = 0xFFFF;
// A shifted key keeps the virtual key in its low byte and the modifiers it needs in these high
// bits; for example ShiftBit | VK_OEM_4 is 0x01DB, which is key 0xDB typed with Shift held around
// it.
constexpr uint16_t ShiftBit = 0x0100;
constexpr uint16_t CtrlBit = 0x0200;
constexpr uint16_t AltBit = 0x0400;

// Brace names longer than this are cut to their first 20 characters; the rest is scanned but
// dropped, and that includes any count that falls past the cut.
constexpr size_t MaxKeyNameLength = 20;

// One call of SendKeys: the state of the script being typed and the steps that
// work on it. Nothing outlives the call.
class TKeyScript {
public:
    TKeyScript(TKeyPlatform &Platform, bool PumpKeyMessages)
        : platform_(Platform), PumpKeyMessages(PumpKeyMessages)
    {}

    bool Run(std::string_view Keys);

private:
    // A brace item starting at the "{" at Position. Returns where the script
    // goes on, or nothing when no "}" closes it.
    std::optional<size_t> BraceItem(std::string_view Keys, size_t Position);

    void SendKeyEvent(uint8_t VirtualKey, uint8_t ScanCode, uint32_t Flags);
    void PressVirtualKey(uint8_t VirtualKey, uint16_t Count, bool Release);
    void ReleaseModifierKey(uint8_t VirtualKey);
    void PressShiftedKey(uint16_t ShiftedKey, uint16_t Count, bool Release);
    uint16_t LookUpKeyName(std::string_view Name);
    void ReleasePendingModifiers();
    void ReleaseModifiersOnEarlyExit();
    void ShowKeysError(const std::string &Text);

    TKeyPlatform &platform_;
    const bool PumpKeyMessages;
    // While InGroup is set, ReleasePendingModifiers does nothing, so the pending flags carry over
    // from key to key until ")".
    bool InGroup = false;
    bool ShiftPending = false;
    bool CtrlPending = false;
    bool AltPending = false;
    // Stays false until the whole script has been walked.
    bool result_ = false;
};

char UpCase(char C)
{
    // Only ASCII letters are changed; every other byte is returned as it is.
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

bool TKeyScript::Run(std::string_view Keys)
{
    // The script ends at its first NUL, as the 8-bit text it stands for does.
    Keys = Keys.substr(0, Keys.find('\0'));
    // An empty script, or one whose first character is NUL, returns false and sends no key.
    if (Keys.empty())
        return false;

    size_t Position = 0;
    try {
        while (Position < Keys.size()) {
            const char Character = Keys[Position];
            // Position is moved past the character before the switch, which is why BraceItem is
            // handed Position - 1, the "{" itself.
            ++Position;
            switch (Character) {
            case '+':
                ShiftPending = true;
                // A prefix presses the modifier without releasing it. For "^c", Ctrl goes down
                // here, c is typed, and the ReleasePendingModifiers call after c lets Ctrl up.
                PressVirtualKey(VK_SHIFT, 1, false);
                break;
            case '^':
                CtrlPending = true;
                PressVirtualKey(VK_CONTROL, 1, false);
                break;
            case '%':
                AltPending = true;
                PressVirtualKey(VK_MENU, 1, false);
                break;
            case '(':
                // With "+(ab)", Shift is pressed once, a and b are typed under it, and it is
                // released at ")".
                InGroup = true;
                break;
            case ')':
                InGroup = false;
                ReleasePendingModifiers();
                break;
            case '~':
                PressVirtualKey(VK_RETURN, 1, true);
                ReleasePendingModifiers();
                break;
            case '{': {
                const std::optional<size_t> Next = BraceItem(Keys, Position - 1);
                if (!Next) {
                    // Keys typed before the unclosed brace stay typed; the script stops here and
                    // returns false.
                    ShowKeysError("No Close");
                    ReleaseModifiersOnEarlyExit();
                    return false;
                }
                Position = *Next;
                break;
            }
            default: {
                const uint16_t Key = platform_.VkKeyScanA(Character);
                // An untypable character shows a box but does not stop the script, and any pending
                // modifier stays down for the next key.
                if (Key == NoKey) {
                    ShowKeysError("Invalid KeyName");
                } else {
                    PressShiftedKey(Key, 1, true);
                    ReleasePendingModifiers();
                }
                break;
            }
            }
        }
    } catch (...) {
        // For example, a brace count that StrToInt rejects throws EConvertError; the modifiers are
        // let up first, and then the exception leaves SendKeys.
        ReleaseModifiersOnEarlyExit();
        throw;
    }

    // Once every character has been handled, Run returns true, after the modifiers still pending
    // are released.
    result_ = true;
    ReleasePendingModifiers();
    return result_;
}

std::optional<size_t> TKeyScript::BraceItem(std::string_view Keys, size_t Position)
{
    uint16_t Count = 1;

    // "{{" types a "{"; the character after it, normally "}", is skipped unread.
    if (Position + 1 < Keys.size() && Keys[Position + 1] == '{') {
        PressShiftedKey(ShiftBit | VK_OEM_4, 1, true);
        ReleasePendingModifiers();
        return Position + 3;
    }

    std::array<char, MaxKeyNameLength> NameBuffer;
    size_t NameLength = 0;
    size_t Close = Position + 1;
    // Scans up to the first "}", upper-casing as it goes, so "{enter}" gives the name ENTER.
    while (Close < Keys.size() && Keys[Close] != '}') {
        if (NameLength < MaxKeyNameLength)
            NameBuffer[NameLength++] = UpCase(Keys[Close]);
        ++Close;
    }
    // No closing "}": nothing is typed and Run reports the error.
    if (Close >= Keys.size())
        return std::nullopt;

    Position = Close + 1;
    // A second "}" makes the item a literal "}", whatever name came before.
    if (Position < Keys.size() && Keys[Position] == '}') {
        PressShiftedKey(ShiftBit | VK_OEM_6, 1, true);
        ReleasePendingModifiers();
        return Position + 1;
    }

    std::string_view Name(NameBuffer.data(), NameLength);
    // The count follows the first space: "{LEFT 3}" gives the name LEFT and a count of 3. Because
    // of the upper-casing, "{a x10}" hands "X10" to StrToInt, which reads it as hexadecimal, so
    // the count is 16.
    const size_t Space = Name.find(' ');
    if (Space != std::string_view::npos) {
        // Only the low 16 bits of the count are kept, so -1 means 65535.
        Count = static_cast<uint16_t>(static_cast<uint32_t>(StrToInt(Name.substr(Space + 1))));
        Name = Name.substr(0, Space);
    }

    // A one-character name is looked up by its upper-cased character, and only a longer name goes
    // through the name table.
    const uint16_t Key = Name.size() == 1 ? platform_.VkKeyScanA(Name[0]) : LookUpKeyName(Name);
    // When the key is unknown, nothing is typed and the pending modifiers stay down. LookUpKeyName
    // has already shown its box, but an untypable single character shows none.
    if (Key != NoKey) {
        PressShiftedKey(Key, Count, true);
        ReleasePendingModifiers();
    }
    return Position;
}

void TKeyScript::SendKeyEvent(uint8_t VirtualKey, uint8_t ScanCode, uint32_t Flags)
{
    platform_.keybd_event(VirtualKey, ScanCode, Flags, 0);
    // With pumping on, the platform delivers each event before the next one is generated.
    if (PumpKeyMessages)
        platform_.DispatchKeyMessages();
}

void TKeyScript::PressVirtualKey(uint8_t VirtualKey, uint16_t Count, bool Release)
{
    if (VirtualKey == VK_NUMLOCK) {
        // NumLock is toggled in the key-state array rather than pressed, once
        // whatever the count.
        const bool On = platform_.GetKeyState(VK_NUMLOCK) & 1;
        TKeyPlatform::KeyStateArray KeyState;
        platform_.GetKeyboardState(KeyState);
        // Clears the low (toggle) bit, then sets it to the opposite of what GetKeyState reported.
        KeyState[VK_NUMLOCK] = static_cast<uint8_t>((KeyState[VK_NUMLOCK] & ~1) | (On ? 0 : 1));
        platform_.SetKeyboardState(KeyState);
        return;
    }

    const auto ScanCode =
        static_cast<uint8_t>(platform_.MapVirtualKeyA(VirtualKey, TKeyPlatform::MAPVK_VK_TO_VSC));
    // Only keys in ExtendedKeySet carry the extended flag, on both the down and the up event.
    const uint32_t Extended =
        ExtendedKeySet.Contains(VirtualKey) ? TKeyPlatform::KEYEVENTF_EXTENDEDKEY : 0;
    // A count of 0 sends no event at all. With Release false only down events are sent, which is
    // how a modifier is left held.
    for (uint16_t i = 0; i < Count; ++i) {
        SendKeyEvent(VirtualKey, ScanCode, Extended);
        if (Release)
            SendKeyEvent(VirtualKey, ScanCode, Extended | TKeyPlatform::KEYEVENTF_KEYUP);
    }
}

// Sends only the key-up event, and never with the extended flag.
void TKeyScript::ReleaseModifierKey(uint8_t VirtualKey)
{
    const auto ScanCode =
        static_cast<uint8_t>(platform_.MapVirtualKeyA(VirtualKey, TKeyPlatform::MAPVK_VK_TO_VSC));
    SendKeyEvent(VirtualKey, ScanCode, TKeyPlatform::KEYEVENTF_KEYUP);
}

void TKeyScript::PressShiftedKey(uint16_t ShiftedKey, uint16_t Count, bool Release)
{
    // The modifiers frame all the repetitions together, and are released in
    // the order they were pressed.
    if (ShiftedKey & ShiftBit)
        PressVirtualKey(VK_SHIFT, 1, false);
    if (ShiftedKey & CtrlBit)
        PressVirtualKey(VK_CONTROL, 1, false);
    if (ShiftedKey & AltBit)
        PressVirtualKey(VK_MENU, 1, false);
    // Only the low byte is pressed; the high bits were consumed by the modifier steps above.
    PressVirtualKey(static_cast<uint8_t>(ShiftedKey & 0xFF), Count, Release);
    if (ShiftedKey & ShiftBit)
        ReleaseModifierKey(VK_SHIFT);
    if (ShiftedKey & CtrlBit)
        ReleaseModifierKey(VK_CONTROL);
    if (ShiftedKey & AltBit)
        ReleaseModifierKey(VK_MENU);
}

uint16_t TKeyScript::LookUpKeyName(std::string_view Name)
{
    const int Index = FindKeyName(Name);
    // A name missing from the table shows a box and gives NoKey, which BraceItem then skips.
    if (Index < 0) {
        ShowKeysError("Invalid Key Name");
        return NoKey;
    }
    return KeyNameTable[static_cast<size_t>(Index)].VirtualKey;
}

void TKeyScript::ReleasePendingModifiers()
{
    if (InGroup)
        return;
    if (ShiftPending)
        ReleaseModifierKey(VK_SHIFT);
    if (CtrlPending)
        ReleaseModifierKey(VK_CONTROL);
    if (AltPending)
        ReleaseModifierKey(VK_MENU);
    // The flags are cleared even when they were unset, so each held modifier is let up exactly
    // once.
    ShiftPending = false;
    CtrlPending = false;
    AltPending = false;
}

void TKeyScript::ReleaseModifiersOnEarlyExit()
{
    // A failed script must not leave Shift, Ctrl or Alt held down for the
    // user's next keystrokes, even inside a group it never closed.
    InGroup = false;
    ReleasePendingModifiers();
}

void TKeyScript::ShowKeysError(const std::string &Text)
{
    // A box with the caption "SendKeys"; its answer is ignored.
    platform_.MessageBoxA(nullptr, Text, "SendKeys", TKeyPlatform::MB_OK);
}

} // namespace

bool SendKeys(TKeyPlatform &Platform, const std::string &Keys, bool PumpKeyMessages)
{
    // Each call starts with fresh state; no modifier or group state carries over from one call to
    // the next.
    return TKeyScript(Platform, PumpKeyMessages).Run(Keys);
}

bool SendKeys(const std::string &Keys, bool PumpKeyMessages)
{
    TKeyPlatform *Platform = CurrentKeyPlatform();
    // A missing platform is treated as a programming error and raises, rather than returning
    // false.
    if (!Platform)
        throw std::logic_error("SendKeys: no keyboard platform is installed");
    return SendKeys(*Platform, Keys, PumpKeyMessages);
}
