/*
 * Tests the key-script interpreter SendKeys against a recording platform that logs key events,
 * message boxes, pumps and keyboard state instead of driving a real keyboard. Table-driven suites
 * pair each script with its expected event text (rendered by KeyEventText), result and boxes. The
 * Type helper runs one script and also checks that every event carries the layout's scan code for
 * its virtual key. Further tests cover repeat-count conversion, the release of modifiers on
 * failure, NumLock, pumping, the full key-name table and the overload that types on the platform
 * installed by SetCurrentKeyPlatform.
 */
#include "automation/errors.h"
#include "keys/keynametable.h"
#include "keys/keyscript.h"
#include "tests/support/keyeventtext.h"
#include "tests/support/recordingkeyplatform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These layouts are references to shared objects. ScriptCase stores a pointer to one and defaults
// to US.
const TKeyboardLayout &US = TKeyboardLayout::UnitedStates();
const TKeyboardLayout &French = TKeyboardLayout::French();

// A script typed on the recording platform, with what came of it.
struct Typed {
    bool Result = false;
    std::string Events;
    // Each box as "text@number of key events sent before it".
    std::vector<std::string> Boxes;
};

// Runs Keys once on Platform and folds the record into a Typed. Every box must be captioned
// SendKeys with only an OK button. Each box is kept as its text plus the number of events sent
// before it, so a script of a, one unproducible byte and b yields "Invalid KeyName@2": A down and
// A up came before the box.
Typed Type(TRecordingKeyPlatform &Platform, const std::string &Keys, bool PumpKeyMessages = false)
{
    Typed Outcome;
    Outcome.Result = SendKeys(Platform, Keys, PumpKeyMessages);
    Outcome.Events = KeyEventText(Platform.Events());
    for (const auto &Box : Platform.Boxes()) {
        EXPECT_EQ(Box.Caption, "SendKeys");
        EXPECT_EQ(Box.Type, TKeyPlatform::MB_OK);
        Outcome.Boxes.push_back(Box.Text + "@" + std::to_string(Box.EventsBefore));
    }
    // The scan code check runs for every event of every script, so no row needs to list scan
    // codes.
    for (const auto &Event : Platform.Events())
        EXPECT_EQ(Event.ScanCode, Platform.Layout().ScanCode(Event.VirtualKey))
            << "scan code of key " << int(Event.VirtualKey);
    return Outcome;
}

// Reads only these three virtual-key states and says nothing about any other key.
bool AnyModifierDown(const TRecordingKeyPlatform &Platform)
{
    return Platform.IsDown(0x10) || Platform.IsDown(0x11) || Platform.IsDown(0x12);
}

// One row of the script suites. Unless a row says otherwise, it expects success, no boxes and the
// US layout. Name becomes both the test's name and its printed form.
struct ScriptCase {
    const char *Name;
    std::string Keys;
    std::string Events;
    bool Result = true;
    std::vector<std::string> Boxes = {};
    const TKeyboardLayout *Layout = &US;
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const ScriptCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class SendKeysScript : public ::testing::TestWithParam<ScriptCase> {};

// Each row gets a fresh platform, so no key state carries over from one row to the next.
TEST_P(SendKeysScript, SendsTheseEvents)
{
    const ScriptCase &Case = GetParam();
    TRecordingKeyPlatform Platform(*Case.Layout);
    const Typed Outcome = Type(Platform, Case.Keys);
    EXPECT_EQ(Outcome.Events, Case.Events);
    EXPECT_EQ(Outcome.Result, Case.Result);
    EXPECT_EQ(Outcome.Boxes, Case.Boxes);
}

// Three presses of an extended key give three x-marked down and up pairs, as {LEFT 3} expects.
const std::string ThreeLefts = "Left xdn, Left xup, Left xdn, Left xup, Left xdn, Left xup";

// The orders of events that the rules give, then the cases around them.
INSTANTIATE_TEST_SUITE_P(
    OrdersOfEvents, SendKeysScript,
    ::testing::Values(ScriptCase{"PlusLowerA", "+a", "Shift dn, A dn, A up, Shift up"},
                      ScriptCase{"UpperA", "A", "Shift dn, A dn, A up, Shift up"},
                      ScriptCase{"PlusUpperA", "+A",
                                 "Shift dn, Shift dn, A dn, A up, Shift up, Shift up"},
                      ScriptCase{"CtrlGroup", "^(ab)", "Ctrl dn, A dn, A up, B dn, B up, Ctrl up"},
                      ScriptCase{"AltF4", "%{F4}", "Alt dn, F4 dn, F4 up, Alt up"},
                      ScriptCase{"LeftThree", "{LEFT 3}", ThreeLefts},
                      ScriptCase{"CtrlAltCharacter",
                                 "\\",
                                 "Ctrl dn, Alt dn, 8 dn, 8 up, Ctrl up, Alt up",
                                 true,
                                 {},
                                 &French},
                      ScriptCase{"PlainAbc", "abc", "A dn, A up, B dn, B up, C dn, C up"},
                      ScriptCase{"Tilde", "~", "Enter dn, Enter up"},
                      ScriptCase{"ShiftTilde", "+~", "Shift dn, Enter dn, Enter up, Shift up"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// A brace item holds a key name, a literal brace or a single character, optionally followed by a
// blank and a count. The item is cut to twenty characters before it is split: "LEFT " plus
// seventeen digits keeps fifteen zeros, so the count is 0 and nothing is sent. Counts wrap at
// 65536. Modifiers that a character needs, such as Shift for {a}, frame all of its repetitions,
// even zero of them. A lone NUMLOCK with a count sends no key events.
INSTANTIATE_TEST_SUITE_P(
    BraceItems, SendKeysScript,
    ::testing::Values(ScriptCase{"LowerNameIsUpperCased", "{a}", "Shift dn, A dn, A up, Shift up"},
                      ScriptCase{"ModifiersFrameAllRepetitions", "{a 2}",
                                 "Shift dn, A dn, A up, A dn, A up, Shift up"},
                      ScriptCase{"LeftZero", "{LEFT 0}", ""},
                      ScriptCase{"AZeroSendsOnlyItsModifiers", "{A 0}", "Shift dn, Shift up"},
                      ScriptCase{"Count65536IsNone", "{LEFT 65536}", ""},
                      ScriptCase{"Count65537IsOne", "{LEFT 65537}", "Left xdn, Left xup"},
                      ScriptCase{"NameCutAtTwentyLosesCountDigits", "{LEFT 00000000000000023}", ""},
                      ScriptCase{"NumLockThreeSendsNothing", "{NUMLOCK 3}", ""},
                      ScriptCase{"BackspaceNames", "{BACKSPACE}{BKSP}{BS}",
                                 "Bksp dn, Bksp up, Bksp dn, Bksp up, Bksp dn, Bksp up"},
                      ScriptCase{"DeleteIsExtended", "{DEL}", "Del xdn, Del xup"},
                      ScriptCase{"LiteralOpenBrace", "{{}", "Shift dn, DB dn, DB up, Shift up"},
                      ScriptCase{"LiteralOpenBraceSkipsThirdUnread", "{{{a",
                                 "Shift dn, DB dn, DB up, Shift up, A dn, A up"},
                      ScriptCase{"LiteralOpenBraceAtEnd", "{{", "Shift dn, DB dn, DB up, Shift up"},
                      ScriptCase{"LiteralCloseBrace", "{}}", "Shift dn, DD dn, DD up, Shift up"},
                      ScriptCase{"EnterThenCloseBraceTypesOnlyTheBrace", "{ENTER}}",
                                 "Shift dn, DD dn, DD up, Shift up"},
                      ScriptCase{
                          "LiteralBracesKeepUSKeysOnFrench",
                          "{{}{}}",
                          "Shift dn, DB dn, DB up, Shift up, Shift dn, DD dn, DD up, Shift up",
                          true,
                          {},
                          &French},
                      ScriptCase{"PendingCtrlAppliesToNamedKey", "^{LEFT}a",
                                 "Ctrl dn, Left xdn, Left xup, Ctrl up, A dn, A up"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// A +, ^ or % before a key presses its modifier at once and releases it after that key. Before a
// group, the modifier stays down until the closing parenthesis. Modifiers are released in the
// order they were pressed, and a lone ) sends nothing. A group never closed keeps its modifier
// down when the script ends normally.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, SendKeysScript,
    ::testing::Values(ScriptCase{"ShiftPressedTwiceReleasedOnce", "++a",
                                 "Shift dn, Shift dn, A dn, A up, Shift up"},
                      ScriptCase{"CloseParenAlone", ")", ""},
                      ScriptCase{"CloseParenReleasesPending", "^)", "Ctrl dn, Ctrl up"},
                      ScriptCase{"UnclosedGroupKeepsShift", "+(abc",
                                 "Shift dn, A dn, A up, B dn, B up, C dn, C up"},
                      ScriptCase{"GroupThenPlain", "+(ab)c",
                                 "Shift dn, A dn, A up, B dn, B up, Shift up, C dn, C up"},
                      ScriptCase{
                          "AllThreeReleasedInOrder", "+^%a",
                          "Shift dn, Ctrl dn, Alt dn, A dn, A up, Shift up, Ctrl up, Alt up"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// An empty script, or one starting with NUL, returns false; a NUL ends any other script early. An
// unknown name or an unproducible byte raises one box each, and the script goes on with a true
// result, so two unproducible bytes give two boxes. A missing closing brace raises No Close,
// releases every pending modifier (including a group's) and makes the result false; after "abc",
// six events precede that box.
INSTANTIATE_TEST_SUITE_P(
    EndsAndErrors, SendKeysScript,
    ::testing::Values(
        ScriptCase{"Empty", "", "", false},
        ScriptCase{"NulFirst", std::string("\0a", 2), "", false},
        ScriptCase{"StopsAtNul", std::string("ab\0c", 4), "A dn, A up, B dn, B up"},
        ScriptCase{"UnknownName", "{FOO}a", "A dn, A up", true, {"Invalid Key Name@0"}},
        ScriptCase{"EmptyName", "{}", "", true, {"Invalid Key Name@0"}},
        ScriptCase{"UnknownNameWithCount", "{FOO 3}", "", true, {"Invalid Key Name@0"}},
        ScriptCase{"LongNameCutThenUnknown",
                   "{ABCDEFGHIJKLMNOPQRSTUVWXYZ}",
                   "",
                   true,
                   {"Invalid Key Name@0"}},
        ScriptCase{"UnproducibleOneCharacterNameIsSilent", "{\xff}", ""},
        ScriptCase{"UnproducibleCharacter",
                   "a\xff"
                   "b",
                   "A dn, A up, B dn, B up",
                   true,
                   {"Invalid KeyName@2"}},
        ScriptCase{"UnproducibleCharacterKeepsShiftPending",
                   "+\xff"
                   "a",
                   "Shift dn, A dn, A up, Shift up",
                   true,
                   {"Invalid KeyName@1"}},
        ScriptCase{"TwoByteCharacterIsTwoUnproducibleBytes",
                   "\xc3\xa9",
                   "",
                   true,
                   {"Invalid KeyName@0", "Invalid KeyName@0"}},
        ScriptCase{"NoCloseAfterKeys",
                   "abc{DEL",
                   "A dn, A up, B dn, B up, C dn, C up",
                   false,
                   {"No Close@6"}},
        ScriptCase{"NoCloseAlone", "{", "", false, {"No Close@0"}},
        ScriptCase{
            "NoCloseReleasesPendingShift", "+{DEL", "Shift dn, Shift up", false, {"No Close@1"}},
        ScriptCase{"NoCloseReleasesInsideGroup",
                   "^(a{x",
                   "Ctrl dn, A dn, A up, Ctrl up",
                   false,
                   {"No Close@3"}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// After a failed script no modifier may stay down, but an unclosed group that
// ends normally keeps its modifiers, as the rules say.
TEST(SendKeys, ModifiersLeftDownOnlyByAnUnclosedGroup)
{
    TRecordingKeyPlatform Platform;
    EXPECT_TRUE(SendKeys(Platform, "+(abc", false));
    EXPECT_TRUE(Platform.IsDown(0x10));

    TRecordingKeyPlatform Failed;
    // Here Shift, Ctrl and Alt are open in a group when the missing brace ends the script, and all
    // of them must be released.
    EXPECT_FALSE(SendKeys(Failed, "+^%(abc{DEL", false));
    EXPECT_FALSE(AnyModifierDown(Failed));
}

// One repeat count to try inside "a{LEFT n}". Presses is the number of down-up pairs expected.
// Error, when set, is the full message of the expected EConvertError.
struct CountCase {
    const char *Name;
    std::string CountText;
    long Presses;
    // When not empty, the conversion fails with this message.
    std::string Error = {};
};

void PrintTo(const CountCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class SendKeysCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SendKeysCount, PressesOrRaises)
{
    const CountCase &Case = GetParam();
    TRecordingKeyPlatform Platform;
    // The leading a lets the failure branch show which keys went out before the count was
    // converted.
    const std::string Keys = "a{LEFT " + Case.CountText + "}";
    if (Case.Error.empty()) {
        EXPECT_TRUE(SendKeys(Platform, Keys, false));
        // Each press is a down and an up, plus the two events of a: "007" gives 2 + 2×7 = 16
        // events. The scan code is looked up once per item, so the lookup count stays at two
        // however many presses there are.
        ASSERT_EQ(Platform.EventCount(), 2 + 2 * static_cast<size_t>(Case.Presses));
        EXPECT_EQ(Platform.ScanCodeLookups(), 2u);
        return;
    }
    try {
        SendKeys(Platform, Keys, false);
        FAIL() << "no conversion error";
    } catch (const EConvertError &Error) {
        EXPECT_EQ(Error.Message(), Case.Error);
    }
    // The item's conversion comes before any of its keys.
    EXPECT_EQ(KeyEventText(Platform.Events()), "A dn, A up");
    // A conversion error leaves SendKeys as an exception and raises no box.
    EXPECT_TRUE(Platform.Boxes().empty());
}

// Builds the expected message around the offending text. Rows pass that text upper-cased, as the
// conversion reports it, so "x" is quoted as "X".
std::string NotAnInteger(const std::string &Text)
{
    return "'" + Text + "' n'est pas une valeur entière correcte";
}

// The count accepts leading blanks, one + or - sign, and hex after $, x or 0x. It rejects a sign
// before a hex prefix and any trailing character. A value in the signed 32-bit range is kept, and
// its low 16 bits give the presses: -1 gives 65535, 65538 gives 2, 2147483647 (hex 7FFFFFFF) gives
// 65535. One step outside that range throws. Seventeen digits leave fifteen in the message,
// because the item was cut to twenty characters first.
INSTANTIATE_TEST_SUITE_P(
    Conversion, SendKeysCount,
    ::testing::Values(
        CountCase{"Decimal", "3", 3}, CountCase{"LeadingZeros", "007", 7},
        CountCase{"LeadingBlanks", "  3", 3}, CountCase{"PlusSign", "+3", 3},
        CountCase{"MinusOneIs65535", "-1", 65535}, CountCase{"Wraps65536", "65536", 0},
        CountCase{"Wraps65538", "65538", 2}, CountCase{"Dollar", "$10", 16},
        CountCase{"LowerX", "x10", 16}, CountCase{"ZeroX", "0x1f", 31},
        CountCase{"MaxInt", "2147483647", 65535}, CountCase{"MinInt", "-2147483648", 0},
        CountCase{"HexMaxInt", "$7FFFFFFF", 65535}, CountCase{"Empty", "", 0, NotAnInteger("")},
        CountCase{"Blank", " ", 0, NotAnInteger(" ")},
        CountCase{"Letter", "x", 0, NotAnInteger("X")},
        CountCase{"TrailingBlank", "3 ", 0, NotAnInteger("3 ")},
        CountCase{"TrailingLetter", "3a", 0, NotAnInteger("3A")},
        CountCase{"InnerBlank", "1 2", 0, NotAnInteger("1 2")},
        CountCase{"DecimalPoint", "1.5", 0, NotAnInteger("1.5")},
        CountCase{"TooBig", "2147483648", 0, NotAnInteger("2147483648")},
        CountCase{"TooSmall", "-2147483649", 0, NotAnInteger("-2147483649")},
        CountCase{"HexTooBig", "$80000000", 0, NotAnInteger("$80000000")},
        CountCase{"DollarAlone", "$", 0, NotAnInteger("$")},
        CountCase{"ZeroXAlone", "0x", 0, NotAnInteger("0X")},
        CountCase{"SignBeforeHex", "-$10", 0, NotAnInteger("-$10")},
        CountCase{"TwoSigns", "+-3", 0, NotAnInteger("+-3")},
        CountCase{"SignAlone", "-", 0, NotAnInteger("-")},
        CountCase{"CutAtTwenty", "12345678901234567", 0, NotAnInteger("123456789012345")}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SendKeys, CountIsConvertedBeforeTheNameIsLookedUp)
{
    TRecordingKeyPlatform Platform;
    // FOO is not a name, yet the item throws on its count instead of raising Invalid Key Name, so
    // the count is converted before the lookup.
    EXPECT_THROW(SendKeys(Platform, "{FOO x}", false), EConvertError);
    EXPECT_TRUE(Platform.Boxes().empty());
}

TEST(SendKeys, ConversionErrorReleasesPendingModifiers)
{
    TRecordingKeyPlatform Platform;
    // The exception still releases the group's Shift, Ctrl and Alt, after the keys that were sent
    // before the bad count.
    EXPECT_THROW(SendKeys(Platform, "+^%(a{LEFT x}b", false), EConvertError);
    EXPECT_EQ(KeyEventText(Platform.Events()),
              "Shift dn, Ctrl dn, Alt dn, A dn, A up, Shift up, Ctrl up, Alt up");
    EXPECT_FALSE(AnyModifierDown(Platform));
}

TEST(SendKeys, MinusOneCountPresses65535TimesWithOneScanCodeLookup)
{
    TRecordingKeyPlatform Platform;
    EXPECT_TRUE(SendKeys(Platform, "{LEFT -1}", false));
    const auto &Events = Platform.Events();
    ASSERT_EQ(Events.size(), 2u * 65535u);
    for (size_t i = 0; i < Events.size(); ++i)
        ASSERT_EQ(Events[i], (TRecordingKeyPlatform::KeyEvent{0x25, 0x4B, i % 2 ? 3u : 1u})) << i;
    // One scan code lookup serves all 65535 presses.
    EXPECT_EQ(Platform.ScanCodeLookups(), 1u);
}

// NumLock goes through the keyboard state rather than key events. Each item flips bit 0 of entry
// 0x90 once, whatever its count, and leaves the other bits (here 0x80) as they were. Neither run
// sends an event or pumps, even though pumping was asked for.
TEST(SendKeys, NumLockTogglesOnceAndKeepsTheEntrysOtherBits)
{
    TRecordingKeyPlatform Platform;
    TKeyPlatform::KeyStateArray State{};
    State[0x90] = 0x80;
    Platform.SetKeyboardState(State);

    EXPECT_TRUE(SendKeys(Platform, "{NUMLOCK 3}", true));
    Platform.GetKeyboardState(State);
    EXPECT_EQ(State[0x90], 0x81);
    EXPECT_TRUE(SendKeys(Platform, "{numlock}", true));
    Platform.GetKeyboardState(State);
    EXPECT_EQ(State[0x90], 0x80);
    EXPECT_EQ(Platform.EventCount(), 0u);
    EXPECT_EQ(Platform.PumpCount(), 0u);
}

// With pumping on, every sent event is followed by one pump, and each recorded event notes that.
// With pumping off, no pump happens.
TEST(SendKeys, PumpsAfterEveryEventOnlyWhenAsked)
{
    TRecordingKeyPlatform Pumped;
    EXPECT_TRUE(SendKeys(Pumped, "+a{LEFT 2}", true));
    EXPECT_EQ(Pumped.PumpCount(), Pumped.EventCount());
    for (const auto &Event : Pumped.Events())
        EXPECT_TRUE(Event.Pumped);

    TRecordingKeyPlatform NotPumped;
    EXPECT_TRUE(SendKeys(NotPumped, "+a{LEFT 2}", false));
    EXPECT_EQ(NotPumped.PumpCount(), 0u);
}

struct NamedKey {
    const char *Name;
    uint8_t VirtualKey;
    bool Extended;
};

// The expected name table, giving each name's virtual key and whether the key is extended. Names
// are lower case here, while FindKeyName rejects "left" below, so SendKeys must match names
// regardless of case before the lookup.
constexpr NamedKey AllNames[] = {
    {"backspace", 0x08, false}, {"bksp", 0x08, false},     {"break", 0x03, false},
    {"bs", 0x08, false},        {"capslock", 0x14, false}, {"clear", 0x0C, false},
    {"del", 0x2E, true},        {"delete", 0x2E, true},    {"down", 0x28, true},
    {"end", 0x23, true},        {"enter", 0x0D, false},    {"esc", 0x1B, false},
    {"escape", 0x1B, false},    {"f1", 0x70, false},       {"f10", 0x79, false},
    {"f11", 0x7A, false},       {"f12", 0x7B, false},      {"f13", 0x7C, false},
    {"f14", 0x7D, false},       {"f15", 0x7E, false},      {"f16", 0x7F, false},
    {"f2", 0x71, false},        {"f3", 0x72, false},       {"f4", 0x73, false},
    {"f5", 0x74, false},        {"f6", 0x75, false},       {"f7", 0x76, false},
    {"f8", 0x77, false},        {"f9", 0x78, false},       {"help", 0x2F, false},
    {"home", 0x24, true},       {"ins", 0x2D, true},       {"left", 0x25, true},
    {"numlock", 0x90, false},   {"pgdn", 0x22, true},      {"pgup", 0x21, true},
    {"prtsc", 0x2A, false},     {"right", 0x27, true},     {"scrolllock", 0x91, false},
    {"tab", 0x09, false},       {"up", 0x26, true},
};

TEST(SendKeys, FindsAllFortyOneNamesInLowerCase)
{
    // Each name must send exactly one down and one up with the layout's scan code: flag 1 on both
    // for an extended key, with 2 added on the release. Numlock instead toggles its state and
    // sends nothing. The Extended column must also agree with ExtendedKeySet.
    ASSERT_EQ(std::size(AllNames), 41u);
    for (const NamedKey &Key : AllNames) {
        TRecordingKeyPlatform Platform;
        EXPECT_TRUE(SendKeys(Platform, std::string("{") + Key.Name + "}", false)) << Key.Name;
        EXPECT_TRUE(Platform.Boxes().empty()) << Key.Name;
        if (Key.VirtualKey == 0x90) {
            EXPECT_TRUE(Platform.GetKeyState(0x90) & 1);
            EXPECT_EQ(Platform.EventCount(), 0u);
            continue;
        }
        const uint32_t Extended = Key.Extended ? 1 : 0;
        const uint8_t Scan = Platform.Layout().ScanCode(Key.VirtualKey);
        EXPECT_EQ(Platform.Events(),
                  (std::vector<TRecordingKeyPlatform::KeyEvent>{
                      {Key.VirtualKey, Scan, Extended}, {Key.VirtualKey, Scan, Extended | 2}}))
            << Key.Name;
        EXPECT_EQ(ExtendedKeySet.Contains(Key.VirtualKey), Key.Extended) << Key.Name;
    }
}

TEST(KeyNameTable, FindsNoNearMiss)
{
    // Prefixes, extensions, F-numbers outside 1 to 16, lower case, a single letter, one high byte
    // and the empty string all miss; -1 means not found.
    for (const char *Name : {"", "F", "F0", "F17", "DELET", "DELETEX", "left", "UPX", "\xff", "A"})
        EXPECT_EQ(FindKeyName(Name), -1) << Name;
}

TEST(SendKeys, UsesTheInstalledPlatform)
{
    // The one-argument SendKeys types on whatever platform SetCurrentKeyPlatform installed, and
    // throws std::logic_error when none is installed. The platform is uninstalled before the local
    // Platform goes out of scope.
    TRecordingKeyPlatform Platform;
    SetCurrentKeyPlatform(&Platform);
    EXPECT_TRUE(SendKeys("ab", false));
    SetCurrentKeyPlatform(nullptr);
    EXPECT_EQ(Platform.EventCount(), 4u);
    EXPECT_THROW(SendKeys("ab", false), std::logic_error);
}

} // namespace
