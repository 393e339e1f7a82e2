/*
 * A gtest fixture that installs a Qt keyboard platform with the French layout as the current one,
 * then builds, shows and activates the main window so each test can drive it through its buttons.
 * The platform's message box is replaced by one that records its text and answers 1, so no dialog
 * blocks a test. TearDown fails the test if any such box or any captured error text appeared.
 */
#pragma once

#include "app/frmmain.h"
#include "browser/embeddedwb.h"
#include "keys/keyboardlayout.h"
#include "keys/keyplatform.h"
#include "keys/qtkeyplatform.h"
#include "tests/support/testutil.h"
#include "waits/quitwatcher.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The tool's window, shown and active, with the application's keyboard
// platform and the error box captured.
class WorkflowTest : public testing::Test {
protected:
    void SetUp() override
    {
        keyboard = std::make_unique<TQtKeyPlatform>(TKeyboardLayout::French());
        keyboard->SetMessageBox([this](const std::string &text, const std::string &, unsigned) {
            keyBoxes.push_back(text);
            return 1;
        });
        SetCurrentKeyPlatform(keyboard.get());
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        testutil::WatchConsole(*form->EmbeddedWB1);
    }
    void TearDown() override
    {
        // Undone in reverse of SetUp's order: the window first, then the platform it was built
        // under.
        form.reset();
        SetCurrentKeyPlatform(nullptr);
        keyboard.reset();
        // A test that closed the window leaves the next one unquit.
        TQuitWatcher::Instance().Reset();
        EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
        // The message is only built when the check fails, so front() is read only when keyBoxes
        // holds an entry.
        EXPECT_TRUE(keyBoxes.empty()) << keyBoxes.front();
    }
    void Click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }

    testutil::TCapturingPresenter errors;
    std::unique_ptr<TQtKeyPlatform> keyboard;
    std::vector<std::string> keyBoxes;
    std::unique_ptr<TForm1> form;
};
