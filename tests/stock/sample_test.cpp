#include "stock/stockfile.h"
#include "tests/support/stockfiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The sample stock of the practice site reads as Excel wrote it: four cars
// ready to post with their photos, one with a price in words.
TEST(SampleStockTest, ReadsFourGoodCarsAndOneWithItsProblem)
{
    const TStock stock =
        TStockFile::Read(QStringLiteral(NVK_SOURCE_DIR "/practice/stock/stock-exemple.csv"));
    ASSERT_EQ(stock.Refusal, QString());
    EXPECT_EQ(stock.Encoding, QStringLiteral("UTF-8 (BOM)"));
    EXPECT_EQ(stock.Separator, QLatin1Char(';'));
    EXPECT_TRUE(stock.UnknownColumns.isEmpty());
    ASSERT_EQ(stock.Cars.size(), 5);
    int good = 0;
    for (const TStockCar &car : stock.Cars) {
        SCOPED_TRACE(car.Reference.toStdString());
        EXPECT_GE(car.Photos.size(), 2);
        EXPECT_LE(car.Photos.size(), 3);
        if (car.Problems.isEmpty()) {
            ++good;
            EXPECT_FALSE(car.Price.isEmpty());
            EXPECT_FALSE(car.Year.isEmpty());
            EXPECT_FALSE(car.Fuel.isEmpty());
        } else {
            EXPECT_EQ(car.Problems.join(QLatin1Char('\n')).toStdString(),
                      QStringLiteral("ligne %1, prix : « douze mille » n'est pas un nombre")
                          .arg(car.Line)
                          .toStdString());
        }
    }
    EXPECT_EQ(good, 4);
    EXPECT_EQ(QFileInfo(stock.Cars.first().Photos.last()).fileName(),
              QStringLiteral("Clio (2) é.jpg"));
}
