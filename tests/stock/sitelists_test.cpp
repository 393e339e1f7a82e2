#include "stock/sitelists.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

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

// The tool's copy of the site's lists is the practice site's, byte for byte,
// and the library's compiled-in resource gives them all: a list changed on
// one side only fails here.
TEST(SiteListsTest, CompiledInListsAreThePracticeSites)
{
    QFile practice(QStringLiteral(NVK_SOURCE_DIR "/practice/site/choices.json"));
    ASSERT_TRUE(practice.open(QIODevice::ReadOnly));
    const QByteArray practiceJson = practice.readAll();
    QFile copy(QStringLiteral(NVK_SOURCE_DIR "/stock/sitelists.json"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), practiceJson) << "stock/sitelists.json differs from choices.json";

    const TSiteLists expected = TSiteLists::FromJson(practiceJson);
    for (const auto list :
         {TSiteLists::TList::Region, TSiteLists::TList::Department, TSiteLists::TList::Category,
          TSiteLists::TList::Fuel, TSiteLists::TList::Gearbox}) {
        EXPECT_FALSE(expected.Choices(list).isEmpty());
        EXPECT_EQ(Listed(TSiteLists::Builtin(), list), Listed(expected, list));
    }
}
