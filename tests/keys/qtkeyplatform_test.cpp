// The in-application keyboard platform against real Qt widgets and a real Qt
// WebEngine page, offscreen. Qt WebEngine allows one application object per
// process, so this executable has its own main.

#include "keys/keyscript.h"
#include "keys/qtkeyplatform.h"
#include "tests/support/machinewarnings.h"
#include "tests/support/testwait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A Qt warning fails the test that caused it, except for what the offscreen
// platform and the engine print on every headless run, which says nothing
// about the code under test.
std::vector<QString> UnexpectedMessages;

// Drops debug and info messages and echoes every other message to stderr. A message is kept for
// the current test's TearDown unless it matches one of the two expected headless messages or
// testutil::IsMachineWarning accepts it.
void RecordQtMessage(QtMsgType Type, const QMessageLogContext &, const QString &Message)
{
    if (Type == QtDebugMsg || Type == QtInfoMsg)
        return;
    static const QRegularExpression Expected("^("
                                             "QStandardPaths: XDG_RUNTIME_DIR not set.*|"
                                             "Sandboxing disabled by user.*)$");
    fprintf(stderr, "Qt: %s\n", qPrintable(Message));
    if (!Expected.match(Message).hasMatch() && !testutil::IsMachineWarning(Message))
        UnexpectedMessages.push_back(Message);
}

// Reports each kept Qt message as a failure of the test that just ran, then clears the list. A
// message logged between tests is charged to the next test.
class QtTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const QString &Message : UnexpectedMessages)
            ADD_FAILURE() << "unexpected Qt message: " << Message.toStdString();
        UnexpectedMessages.clear();
    }
};

using testutil::WaitUntil;

// Texts with capitals, digits, backslashes, a hyphen, a colon, blanks and an apostrophe. They are
// typed on each layout in both modes and must be read back verbatim.
const std::vector<std::string> FixedTexts = {
    "c:\\Projects\\qmtx\\Images\\V1269038-01.jpg",
    "c:\\Projects\\qmtx\\Images\\V1269038-02.jpg",
    "c:\\Projects\\qmtx\\Images\\V1269038-03.jpg",
    "Tessaro Groupe",
    "corps de l'annonce",
};

struct TypingCase {
    const char *Name;
    const TKeyboardLayout *Layout;
    bool PumpKeyMessages;
};

// Each layout runs once with pumping inside SendKeys and once with delivery left to the next pass
// of the event loop.
const TypingCase TypingCases[] = {
    {"USPumped", &TKeyboardLayout::UnitedStates(), true},
    {"USAtNextPump", &TKeyboardLayout::UnitedStates(), false},
    {"FrenchPumped", &TKeyboardLayout::French(), true},
    {"FrenchAtNextPump", &TKeyboardLayout::French(), false},
};

void PrintTo(const TypingCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Gives each instantiated test the case name as its suffix.
std::string CaseName(const ::testing::TestParamInfo<TypingCase> &Info)
{
    return Info.param.Name;
}

// A window with one focused line edit, and a platform that reports its boxes
// instead of showing them.
class LineEditFixture : public QtTest {
protected:
    // Builds the window, then waits until it is active and the edit holds focus, failing setup
    // otherwise. The message box is replaced by a recorder that stores "Caption: Text" and answers
    // OK at once, so error tests can check boxes without a modal loop.
    void SetUp() override
    {
        auto *Layout = new QVBoxLayout(&Window);
        Edit = new QLineEdit;
        Layout->addWidget(Edit);
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Edit->setFocus();
        ASSERT_TRUE(WaitUntil([this] { return QApplication::focusWidget() == Edit; }));
        Platform.SetMessageBox(
            [this](const std::string &Text, const std::string &Caption, unsigned) {
                Boxes.push_back(Caption + ": " + Text);
                return TKeyPlatform::IDOK;
            });
    }

    void SetLayout(const TKeyboardLayout &Layout) { Platform.SetLayout(Layout); }

    QWidget Window;
    QLineEdit *Edit = nullptr;
    // Starts on the US layout; SetLayout switches it before a test types.
    TQtKeyPlatform Platform{TKeyboardLayout::UnitedStates()};
    std::vector<std::string> Boxes;
};

class LineEditTyping : public LineEditFixture, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(LineEditTyping, TypesTheFixedTextsExactly)
{
    SetLayout(*GetParam().Layout);
    for (const std::string &Text : FixedTexts) {
        Edit->clear();
        EXPECT_TRUE(SendKeys(Platform, Text, GetParam().PumpKeyMessages));
        // With pumping, the text must be complete when SendKeys returns. Without it, nothing may
        // have arrived yet, and a single processEvents call must deliver all of it.
        if (GetParam().PumpKeyMessages) {
            EXPECT_EQ(Edit->text().toStdString(), Text) << "delivered before SendKeys returned";
        } else {
            EXPECT_EQ(Edit->text().toStdString(), "") << "nothing delivered before the next pump";
            QCoreApplication::processEvents();
            EXPECT_EQ(Edit->text().toStdString(), Text);
        }
    }
    EXPECT_TRUE(Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, LineEditTyping, ::testing::ValuesIn(TypingCases), CaseName);

// Records the key events a widget receives.
class TKeyEventLog : public QObject {
public:
    struct Entry {
        QEvent::Type Type;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
    };
    // Entries are kept in order of arrival.
    std::vector<Entry> Entries;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            const auto *Key = static_cast<QKeyEvent *>(Event);
            Entries.push_back({Key->type(), Key->key(), Key->modifiers(), Key->text()});
        }
        // Returning false only observes, so the edit still receives every event.
        return false;
    }
};

using LineEdit = LineEditFixture;

// On the French layout the backslash is sent as Ctrl and Alt around a key, like the
// CtrlAltCharacter row of the script tests. The edit must receive a backslash press with text and
// no modifiers, and a Ctrl+Alt+8 shortcut on the window must not fire. Of the six logged entries,
// the test checks the first three and the last, which is the Alt release.
TEST_F(LineEdit, AltGrCharacterArrivesAsTheCharacterNotAShortcut)
{
    SetLayout(TKeyboardLayout::French());
    QAction Shortcut(&Window);
    Shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_8));
    Window.addAction(&Shortcut);
    int Triggered = 0;
    QObject::connect(&Shortcut, &QAction::triggered, [&Triggered] { ++Triggered; });
    TKeyEventLog Log;
    Edit->installEventFilter(&Log);

    EXPECT_TRUE(SendKeys(Platform, "\\", true));
    QCoreApplication::processEvents();

    EXPECT_EQ(Edit->text(), "\\");
    EXPECT_EQ(Triggered, 0);
    ASSERT_EQ(Log.Entries.size(), 6u);
    EXPECT_EQ(Log.Entries[0].Key, Qt::Key_Control);
    EXPECT_EQ(Log.Entries[1].Key, Qt::Key_Alt);
    EXPECT_EQ(Log.Entries[2].Type, QEvent::KeyPress);
    EXPECT_EQ(Log.Entries[2].Key, Qt::Key_Backslash);
    EXPECT_EQ(Log.Entries[2].Text, "\\");
    EXPECT_EQ(Log.Entries[2].Modifiers, Qt::NoModifier);
    EXPECT_EQ(Log.Entries[5].Type, QEvent::KeyRelease);
    EXPECT_EQ(Log.Entries[5].Key, Qt::Key_Alt);
}

// Modifiers the platform tracks must reach Qt. In the second script, "xyz" loses yz to Shift+Left
// twice and Delete, then loses x to Backspace. In the third, "+(ab)c" types "ABc", and Home then
// Delete removes the A.
TEST_F(LineEdit, TrackedModifiersMakeShortcutsAndSelections)
{
    EXPECT_TRUE(SendKeys(Platform, "abc^ax", true));
    EXPECT_EQ(Edit->text(), "x") << "Ctrl+A selected all, x replaced it";

    EXPECT_TRUE(SendKeys(Platform, "yz+{LEFT 2}{DEL}{BS}", true));
    EXPECT_EQ(Edit->text(), "") << "Shift+Left twice selected yz; Delete and Backspace removed all";

    EXPECT_TRUE(SendKeys(Platform, "+(ab)c{HOME}{DELETE}", true));
    EXPECT_EQ(Edit->text(), "Bc");
}

// The application waits in loops that exclude user input; key events of the
// platform are posted, not spontaneous, so they are delivered there too.
TEST_F(LineEdit, DeliveredInsideALoopThatExcludesUserInput)
{
    EXPECT_TRUE(SendKeys(Platform, "Tessaro Groupe", false));
    // Pause runs for 50 ms with user input excluded, and the posted key events must still get
    // through.
    QEventLoop Pause;
    QTimer::singleShot(50, &Pause, &QEventLoop::quit);
    Pause.exec(QEventLoop::ExcludeUserInputEvents);
    EXPECT_EQ(Edit->text(), "Tessaro Groupe");
}

TEST_F(LineEdit, ErrorsGoToTheReplacedBox)
{
    // The result is false because "{b" has no closing brace. Before that, the unknown name and the
    // unproducible byte each raised a box, and only a was typed.
    EXPECT_FALSE(SendKeys(Platform, "a{FOO}\xff{b", true));
    EXPECT_EQ(Edit->text(), "a");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"SendKeys: Invalid Key Name",
                                               "SendKeys: Invalid KeyName", "SendKeys: No Close"}));
}

TEST_F(LineEdit, FailedScriptLeavesNoModifierDown)
{
    // The missing brace ends the script with Shift and Ctrl down inside the group. Both must be up
    // afterwards, so the next b arrives lower case.
    EXPECT_FALSE(SendKeys(Platform, "+^(a{LEFT", true));
    EXPECT_FALSE(Platform.IsDown(0x10));
    EXPECT_FALSE(Platform.IsDown(0x11));
    EXPECT_TRUE(SendKeys(Platform, "b", true));
    EXPECT_EQ(Edit->text().right(1), "b") << "typed without Shift";
}

using MessageBox = QtTest;

// Uses the platform's own box, in which SendKeys blocks. A timer polling every 10 ms therefore
// looks for a QMessageBox as the active modal widget, records its title, text, button count and
// modality, stops itself, and clicks OK so that SendKeys can return.
TEST_F(MessageBox, DefaultIsAModalBoxCaptionedSendKeysWithOneOkButton)
{
    TQtKeyPlatform Platform(TKeyboardLayout::UnitedStates());
    QString Title, Text;
    int Buttons = -1;
    bool Modal = false;
    QTimer Dismiss;
    QObject::connect(&Dismiss, &QTimer::timeout, [&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!Box)
            return;
        Dismiss.stop();
        Title = Box->windowTitle();
        Text = Box->text();
        Buttons = static_cast<int>(Box->buttons().size());
        Modal = Box->isModal();
        Box->button(QMessageBox::Ok)->click();
    });
    Dismiss.start(10);
    EXPECT_TRUE(SendKeys(Platform, "{FOO}", false));
    EXPECT_EQ(Title, "SendKeys");
    EXPECT_EQ(Text, "Invalid Key Name");
    EXPECT_EQ(Buttons, 1);
    EXPECT_TRUE(Modal);
}

// The tool picks the layout from the locale. The ctest entries that run this
// test set the locale and say which layout they expect.
TEST_F(QtTest, DetectsTheLayoutFromTheLocale)
{
    // Compared with the Name() of the detected layout; without the variable, the test skips.
    const QByteArray Expected = qgetenv("NVK_EXPECTED_LAYOUT");
    if (Expected.isEmpty())
        GTEST_SKIP() << "run by the ctest entries that set the locale";
    EXPECT_EQ(TQtKeyPlatform::DetectKeyboardLayout().Name(), Expected.toStdString());
}

// A page whose console errors fail the test.
class TRecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    std::vector<QString> ConsoleErrors;

protected:
    // Only error-level messages are kept, each with its line, for PageTyping's TearDown.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message,
                                  int Line, const QString &) override
    {
        if (Level == ErrorMessageLevel)
            ConsoleErrors.push_back(Message + " at line " + QString::number(Line));
    }
};

// One view for the whole suite: the engine is slow to start, and the view must
// be gone before the application object.
class PageTyping : public QtTest, public ::testing::WithParamInterface<TypingCase> {
protected:
    // The page is a child of the view, so deleting the view in TearDownTestSuite deletes the page
    // too. Ready records whether the HTML loaded and the window became active, and each test
    // asserts it.
    static void SetUpTestSuite()
    {
        View = new QWebEngineView;
        Page = new TRecordingPage(View);
        View->setPage(Page);
        bool Loaded = false;
        QObject::connect(Page, &QWebEnginePage::loadFinished, [&Loaded](bool Ok) { Loaded = Ok; });
        View->setHtml("<!DOCTYPE html><html><body>"
                      "<input id=\"field\" type=\"text\" autocomplete=\"off\">"
                      "</body></html>");
        View->resize(400, 200);
        View->show();
        View->activateWindow();
        Ready = WaitUntil([&Loaded] { return Loaded; }) && QTest::qWaitForWindowActive(View);
    }

    static void TearDownTestSuite()
    {
        delete View;
        View = nullptr;
        Page = nullptr;
    }

    // Console errors fail the test during which they arrived, before QtTest checks the Qt
    // messages.
    void TearDown() override
    {
        for (const QString &Error : Page->ConsoleErrors)
            ADD_FAILURE() << "page console error: " << Error.toStdString();
        Page->ConsoleErrors.clear();
        QtTest::TearDown();
    }

    // runJavaScript answers asynchronously. The answer lives in a shared optional, so the callback
    // can still write to it if the wait gives up and this function returns. A timeout adds a
    // failure and returns an invalid QVariant.
    static QVariant RunJavaScript(const QString &Script)
    {
        auto Answer = std::make_shared<std::optional<QVariant>>();
        Page->runJavaScript(Script, [Answer](const QVariant &Value) { *Answer = Value; });
        EXPECT_TRUE(WaitUntil([Answer] { return Answer->has_value(); })) << Script.toStdString();
        return Answer->value_or(QVariant());
    }

    static inline bool Ready = false;
    static inline QWebEngineView *View = nullptr;
    static inline TRecordingPage *Page = nullptr;
};

TEST_P(PageTyping, TypesTheFixedTextsIntoAFocusedTextField)
{
    ASSERT_TRUE(Ready) << "the page did not load or its window did not become active";
    TQtKeyPlatform Platform(*GetParam().Layout);
    for (const std::string &Text : FixedTexts) {
        // Clears and focuses the field from JavaScript and confirms it is the active element. It
        // then gives the view keyboard focus and waits until Qt's focus widget is the view's focus
        // proxy.
        ASSERT_EQ(RunJavaScript("var f = document.getElementById('field'); f.value = ''; f.focus();"
                                "document.activeElement === f"),
                  QVariant(true));
        View->setFocus();
        ASSERT_TRUE(WaitUntil([] { return QApplication::focusWidget() == View->focusProxy(); }));

        EXPECT_TRUE(SendKeys(Platform, Text, GetParam().PumpKeyMessages));
        const QString Expected = QString::fromStdString(Text);
        QString Value;
        // Polls the field until it matches. The wait's own result is ignored, and the comparison
        // below reports any mismatch.
        WaitUntil([&] {
            Value = RunJavaScript("document.getElementById('field').value").toString();
            return Value == Expected;
        });
        EXPECT_EQ(Value.toStdString(), Text);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageTyping, ::testing::ValuesIn(TypingCases), CaseName);

} // namespace

int main(int argc, char **argv)
{
    // When running as root, the engine sandbox is switched off through the environment before the
    // application starts. The resulting "Sandboxing disabled by user" message is one of those the
    // handler expects.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Installed before the application starts, so messages from start-up are recorded too.
    qInstallMessageHandler(RecordQtMessage);
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
