#include "stock/stockfile.h"
#include "tests/support/stockfiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The sample stock of the practice site, as the build makes it, reads as
// Excel wrote it: five cars ready to post with their photos (the last with
// a phone's, made by the build), one with a price in words.
TEST(SampleStockTest, ReadsFiveGoodCarsAndOneWithItsProblem)
{
    const TStock stock =
        TStockFile::Read(QStringLiteral(NVK_SAMPLE_STOCK_DIR "/stock-exemple.csv"));
    ASSERT_EQ(stock.Refusal, QString());
    EXPECT_EQ(stock.Encoding, QStringLiteral("UTF-8 (BOM)"));
    EXPECT_EQ(stock.Separator, QLatin1Char(';'));
    EXPECT_TRUE(stock.UnknownColumns.isEmpty());
    ASSERT_EQ(stock.Cars.size(), 6);
    int good = 0;
    for (const TStockCar &car : stock.Cars) {
        SCOPED_TRACE(car.Reference.toStdString());
        EXPECT_GE(car.Photos.size(), 2);
        EXPECT_LE(car.Photos.size(), car.Reference == QLatin1String("VO-2406") ? 4 : 3);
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
    EXPECT_EQ(good, 5);
    EXPECT_EQ(QFileInfo(stock.Cars.last().Photos.first()).fileName(),
              QStringLiteral("IMG_0001.jpg"));
    EXPECT_EQ(QFileInfo(stock.Cars.first().Photos.last()).fileName(),
              QStringLiteral("Clio (2) é.jpg"));
}
