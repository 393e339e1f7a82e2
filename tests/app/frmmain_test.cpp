/*
 * Checks the main window against its described layout: each control's parent and geometry, the
 * captions, the tab order from the button strip into the embedded browser and on to the memo, the
 * anchors that move or stretch controls on resize, and the status strip that fills the panel's
 * free space and reports nested workflow runs.
 */
#include "app/frmmain.h"
#include "app/statusstrip.h"
#include "browser/embeddedwb.h"
#include "tests/support/testutil.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One expected control: its object name, its parent's object name, and its geometry in that
// parent's coordinates.
struct TControlRow {
    const char *name;
    const char *parent;
    QRect geometry;
};

} // namespace

TEST(FormTest, CreatesTheControlsWhereTheWindowDescribesThem)
{
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), "NVK - Enregistrement d'annonces");
    EXPECT_EQ(form.size(), QSize(972, 575));
    EXPECT_EQ(form.FoundFormIndex, 0);
    EXPECT_EQ(form.FoundElementIndex, 0);
    EXPECT_EQ(form.font().pixelSize(), 11);

    const TControlRow rows[] = {
        {"Panel1", "Form1", {0, 542, 972, 33}},
        {"Button1", "Panel1", {864, 9, 91, 18}},
        {"Button2", "Panel1", {440, 10, 97, 17}},
        {"BtnGoDeleteAll", "Panel1", {760, 10, 97, 17}},
        {"BtnGoDeleteOne", "Panel1", {656, 10, 97, 17}},
        {"EdNumber", "Panel1", {539, 7, 110, 21}},
        {"EmbeddedWB1", "Form1", {0, 0, 972, 542}},
        {"Memo1", "Form1", {744, 0, 233, 543}},
    };
    // findChild searches the whole tree by object name, so the parent check is what pins each
    // control to the panel or the form.
    for (const TControlRow &row : rows) {
        auto *control = form.findChild<QWidget *>(row.name);
        ASSERT_NE(control, nullptr) << row.name;
        EXPECT_EQ(control->parentWidget()->objectName(), row.parent) << row.name;
        EXPECT_EQ(control->geometry(), row.geometry) << row.name;
    }
    EXPECT_EQ(form.Button1->text(), "GO");
    EXPECT_EQ(form.Button2->text(), "Show Fields");
    EXPECT_EQ(form.BtnGoDeleteAll->text(), "Delete ALL");
    EXPECT_EQ(form.BtnGoDeleteOne->text(), "Delete ID");
    EXPECT_EQ(form.EdNumber->text(), "128400201");

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Memo1 starts hidden, and the browser has no document until something is navigated.
    EXPECT_FALSE(form.Memo1->isVisible());
    EXPECT_TRUE(form.EmbeddedWB1->isVisible());
    EXPECT_TRUE(form.EmbeddedWB1->ReadProperty(DISPID_DOCUMENT).IsEmpty());

    // Tab order: the strip's controls, then the browser, then the memo.
    const QWidget *chain[] = {form.Button1, form.Button2, form.BtnGoDeleteAll, form.BtnGoDeleteOne,
                              form.EdNumber};
    // Checks each adjacent pair, so five controls give four links; i + 1 keeps the last index
    // inside the array.
    for (size_t i = 0; i + 1 < std::size(chain); ++i)
        EXPECT_EQ(chain[i]->nextInFocusChain(), chain[i + 1]) << i;
}

TEST(FormTest, TabGoesFromTheEditBoxToTheBrowserThenToTheMemo)
{
    TForm1 form;
    form.show();
    // Memo1 is hidden by default, so it is shown here for Tab to be able to reach it.
    form.Memo1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // The browser's key widget is made once a page is shown.
    ASSERT_TRUE(testutil::Load(*form.EmbeddedWB1, "forms.html"));

    // True when the focused widget is the browser or lies inside it; focus is polled for up to 2 s
    // rather than checked once.
    const auto inBrowser = [&] {
        return form.EmbeddedWB1->isAncestorOf(QApplication::focusWidget());
    };
    form.EdNumber->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.EdNumber, Qt::Key_Tab);
    EXPECT_TRUE(testutil::WaitUntil(inBrowser, 2000)) << QApplication::focusWidget();

    form.Memo1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(testutil::WaitUntil(inBrowser, 2000)) << QApplication::focusWidget();

    // Past the page's own fields, Tab leaves the browser for the memo.
    QWidget *next = QApplication::focusWidget();
    // The focus chain goes round; stopping at Button1 or EdNumber as well as Memo1 bounds the
    // walk, and the memo must be the first of them met.
    do
        next = next->nextInFocusChain();
    while (next != form.Memo1 && next != form.Button1 && next != form.EdNumber);
    EXPECT_EQ(next, form.Memo1);
}

TEST(FormTest, KeepsItsAnchorsWhenResized)
{
    TForm1 form;
    form.show();
    form.resize(1200, 700);
    // dw = 228 and dh = 125: the panel and the four buttons follow the bottom or right edge by
    // these, the browser and memo stretch, and EdNumber keeps its place; Button1, for one, goes
    // from x 864 to 1092.
    const int dw = 1200 - 972;
    const int dh = 700 - 575;
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 542 + dh, 1200, 33));
    EXPECT_EQ(form.Button1->geometry(), QRect(864 + dw, 9, 91, 18));
    EXPECT_EQ(form.Button2->geometry(), QRect(440 + dw, 10, 97, 17));
    EXPECT_EQ(form.BtnGoDeleteAll->geometry(), QRect(760 + dw, 10, 97, 17));
    EXPECT_EQ(form.BtnGoDeleteOne->geometry(), QRect(656 + dw, 10, 97, 17));
    EXPECT_EQ(form.EdNumber->geometry(), QRect(539, 7, 110, 21));
    EXPECT_EQ(form.EmbeddedWB1->geometry(), QRect(0, 0, 1200, 542 + dh));
    EXPECT_EQ(form.Memo1->geometry(), QRect(744 + dw, 0, 233, 543 + dh));
}

// The stock button and the status strip take the panel's free left part at
// any width, without covering a specified control; the strip is read by
// screen readers, and shows the innermost workflow running, then the outer
// one again, then what the last one saw.
TEST(FormTest, TheStatusStripFillsThePanelsFreeLeftAndTellsOfTheInnermostWorkflow)
{
    TForm1 form;
    form.show();
    // At 972 the nearer of Button2 (x 440) and EdNumber (539) is Button2, so right() + 1 is 432;
    // at 1200 Button2 moves to 668 and EdNumber gives 531; at 760 Button2 is at 228, giving 220.
    // QRect::right() is one less than left plus width, hence the + 1.
    for (const int width : {972, 1200, 760}) {
        form.resize(width, 575);
        const QRect strip = form.StatusStrip->geometry();
        EXPECT_GT(strip.left(), form.BtnStock->geometry().right()) << width;
        EXPECT_EQ(strip.right() + 1, std::min(form.Button2->x(), form.EdNumber->x()) - 8) << width;
    }
    auto *line = form.StatusStrip->findChild<QLabel *>("LblStatus");
    auto *bar = form.StatusStrip->findChild<QProgressBar *>("PbSteps");
    ASSERT_TRUE(line && bar);
    EXPECT_EQ(bar->accessibleName(), "Avancement");

    TStatusStrip &status = *form.StatusStrip;
    status.BeginRun("GO");
    status.Steps(4, 6);
    status.Progress("Photo 2 sur 3 : V1269038-02.jpg");
    // The inner run's outcome shows while it is open; ending it brings back the outer run's
    // progress line, its accessible name and the bar at 4 of 6.
    status.BeginRun("Show Fields");
    status.Outcome("12 champs listés", {});
    EXPECT_EQ(status.Text(), "12 champs listés");
    status.EndRun("done", {});
    EXPECT_EQ(status.Text(), "Photo 2 sur 3 : V1269038-02.jpg");
    EXPECT_EQ(line->accessibleName(), "Photo 2 sur 3 : V1269038-02.jpg");
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(bar->maximum(), 6);
    // An outcome's details go into the tooltip, one per line after the summary.
    status.Outcome("GO terminé : 3 photos sur 4 prises par la page",
                   {"a : prise par la page", "b : non prise"});
    status.EndRun("done", {});
    EXPECT_EQ(status.Text(), "GO terminé : 3 photos sur 4 prises par la page");
    EXPECT_EQ(
        line->toolTip(),
        "GO terminé : 3 photos sur 4 prises par la page\na : prise par la page\nb : non prise");

    // Two nested runs ended the same way leave the stop or error text, the error prefixed with
    // "Erreur : ".
    for (const auto &[how, error, shown] : {std::tuple{"stopped", "", "Arrêté"},
                                            {"error", "Nom inconnu.", "Erreur : Nom inconnu."}}) {
        status.BeginRun("Delete ALL");
        status.BeginRun("Delete ID");
        status.EndRun(how, error);
        status.EndRun(how, error);
        EXPECT_EQ(status.Text(), shown);
    }
}
