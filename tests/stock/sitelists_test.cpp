/*
 * Checks that the lists compiled into the library match the source JSON file. Each of the five
 * lists is rendered as text from both and the two texts are compared.
 */
#include "stock/sitelists.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Gives one "code=label@region" line per choice, so a mismatch shows where the lists part.
std::string Listed(const TSiteLists &lists, TSiteLists::TList list)
{
    std::string text;
    for (const TSiteChoice &choice : lists.Choices(list))
        text += (choice.Code + QLatin1Char('=') + choice.Label + QLatin1Char('@') + choice.Region +
                 QLatin1Char('\n'))
                    .toStdString();
    return text;
}

} // namespace

// The library's compiled-in resource gives every list of the site's file.
TEST(SiteListsTest, CompiledInListsAreTheSitesFile)
{
    QFile file(QStringLiteral(NVK_SOURCE_DIR "/stock/sitelists.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TSiteLists expected = TSiteLists::FromJson(file.readAll());
    for (const auto list :
         {TSiteLists::TList::Region, TSiteLists::TList::Department, TSiteLists::TList::Category,
          TSiteLists::TList::Fuel, TSiteLists::TList::Gearbox}) {
        // Without this check, an empty source list would match an empty built-in one.
        EXPECT_FALSE(expected.Choices(list).isEmpty());
        EXPECT_EQ(Listed(TSiteLists::Builtin(), list), Listed(expected, list));
    }
}
