/*
 * Checks how errors reach the user: the final period added to a message, the title drawn from the
 * program's file name, and a failing late-bound call in a button handler, which RunGuarded catches
 * and hands to a capturing presenter instead of a dialog.
 */
#include "app/errordisplay.h"
#include "automation/errors.h"
#include "automation/latebound.h"
#include "browser/embeddedwb.h"
#include "tests/support/testutil.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(ErrorDisplayTest, AddsAFinalPeriodOnlyAfterCharactersSortingAfterIt)
{
    // A period is added only when the last character sorts after '.': '5', letters and 'é' do,
    // while '!', ')' and '-' sort before it and '.' equals it, so those stay as they are; an empty
    // message gets nothing.
    const std::pair<const char *, const char *> rows[] = {
        {"Opération de variant incorrecte", "Opération de variant incorrecte."},
        {"Erreur OLE 80004005", "Erreur OLE 80004005."},
        {"Déjà fini.", "Déjà fini."},
        {"Attention !", "Attention !"},
        {"(entre parenthèses)", "(entre parenthèses)"},
        {"trait -", "trait -"},
        {"", ""},
        {"Accès refusé", "Accès refusé."},
    };
    for (const auto &[message, shown] : rows)
        EXPECT_EQ(WithFinalPeriod(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

TEST(ErrorDisplayTest, TitleComesFromTheProgramFileName)
{
    EXPECT_EQ(TitleFromProgramPath("/usr/local/bin/nvk"), "Nvk");
    EXPECT_EQ(TitleFromProgramPath("C:\\Outils\\NVK.EXE"), "Nvk");
    // Only the text before the first dot counts, capitalized: "my.tool.bin" gives "My", and
    // "NVK.EXE" is lowered to "Nvk".
    EXPECT_EQ(TitleFromProgramPath("/opt/my.tool.bin"), "My");
}

TEST(ErrorDisplayTest, AFailedCallInAButtonHandlerIsShownAndTheApplicationGoesOn)
{
    testutil::TCapturingPresenter presenter;
    TEmbeddedWB browser;
    browser.show();
    ASSERT_TRUE(testutil::Load(browser, "forms.html"));

    QPushButton button("Essai");
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        RunGuarded([&] {
            ++runs;
            Variant document;
            LateBoundCall(&document, browser.GetAutomationObject(),
                          TCallDesc{TInvokeKind::Method, {}, "Document"});
            LateBoundCall(nullptr, document, TCallDesc{TInvokeKind::Method, {}, "Submit"});
            // Reached only if the failed Submit call did not throw out of the handler.
            ADD_FAILURE() << "the handler went on after its error";
        });
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(presenter.Texts.size(), 1);
    EXPECT_EQ(presenter.Captions.at(0), ApplicationTitle());
    EXPECT_EQ(presenter.Texts.at(0), "Méthode 'Submit' non supportée par l'objet Automation.");

    // The application goes on: the same button runs its handler again.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(presenter.Texts.size(), 2);

    // EAbort ends a handler without a word.
    RunGuarded([] { throw EAbort("Opération abandonnée"); });
    EXPECT_EQ(presenter.Texts.size(), 2);
}
