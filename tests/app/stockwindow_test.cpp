#include "app/frmmain.h"
#include "stockwindow/stockmodel.h"
#include "stockwindow/stockwindow.h"
#include "tests/support/testutil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The references down the table, as it shows them.
QStringList References(QTableView *table)
{
    QStringList references;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        references.append(table->model()->index(row, TStockModel::Reference).data().toString());
    return references;
}

} // namespace

// The stock window as the user reads it: an error under the table selects
// its row when clicked, columns of numbers sort as numbers (not as the
// texts "120 000 km" and "5 000 km"), and the filter keeps the rows whose
// texts hold it.
TEST(StockWindowTest, ErrorsSelectTheirRowsAndTheTableSortsAndFiltersWhatItShows)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/stock.csv";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ref;titre;description;prix;kilométrage\n"
               "A;Clio;Belle;9 990;120 000\n"
               "B;Zoé;Électrique;douze mille;5 000\n"
               "C;308;Propre;15 500;60 000\n"
               "D;Yaris;Hybride;11 000;9 000\n");
    file.close();

    TForm1 form;
    form.show();
    form.OpenStock(path);
    TStockWindow &window = *form.StockWindow();
    auto *table = window.findChild<QTableView *>("TblStock");
    auto *problems = window.findChild<QListWidget *>("LstStockProblems");
    auto *filter = window.findChild<QLineEdit *>("EdStockFilter");
    ASSERT_TRUE(table && problems && filter);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(
        window.findChild<QLabel *>("LblStockSummary")
            ->text()
            .startsWith(
                "stock.csv : 4 véhicules (3 à préparer, 1 avec des erreurs dans le fichier)"));

    table->sortByColumn(TStockModel::Mileage, Qt::AscendingOrder);
    EXPECT_EQ(References(table), QStringList({"B", "D", "C", "A"}));
    table->sortByColumn(TStockModel::Price, Qt::DescendingOrder);
    EXPECT_EQ(References(table), QStringList({"C", "D", "A", "B"}));

    ASSERT_EQ(problems->count(), 1);
    EXPECT_EQ(problems->item(0)->text(), "ligne 3, prix : « douze mille » n'est pas un nombre");
    QTest::mouseClick(problems->viewport(), Qt::LeftButton, {},
                      problems->visualItemRect(problems->item(0)).center());
    const QModelIndexList selected = table->selectionModel()->selectedRows(TStockModel::Reference);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().data().toString(), "B");

    QTest::keyClicks(filter, "ZO");
    EXPECT_EQ(References(table), QStringList({"B"}));
    filter->clear();
    EXPECT_EQ(References(table).size(), 4);
}

// The stock file saved again by the spreadsheet while the window is open
// (written aside and renamed over it, as spreadsheets save): the table
// follows within 2 s, the selected car still selected; the window's own
// report written beside reads nothing again.
TEST(StockWindowTest, FollowsTheFileSavedAgainKeepingTheSelection)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/stock.csv";
    const auto save = [&](const QByteArray &bytes) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    };
    save("ref;titre;description;prix\nA;Clio;Belle;9 990\nC;308;Propre;15 500\n");
    TForm1 form;
    form.show();
    form.OpenStock(path);
    TStockWindow &window = *form.StockWindow();
    auto *table = window.findChild<QTableView *>("TblStock");
    ASSERT_TRUE(table);
    table->selectRow(1);
    const auto price = [&](int row) {
        return window.Model().index(row, TStockModel::Price).data().toString();
    };
    EXPECT_EQ(price(1), QString("15\u202F500\u00A0€"));

    save("ref;titre;description;prix\nB;Zoé;Électrique;11 000\nA;Clio;Belle;9 990\n"
         "C;308;Propre;14 500\n");
    QElapsedTimer time;
    time.start();
    ASSERT_TRUE(testutil::WaitUntil([&] { return window.Model().rowCount() == 3; }, 2000));
    EXPECT_LT(time.elapsed(), 2000);
    EXPECT_EQ(price(2), QString("14\u202F500\u00A0€"));
    const QModelIndexList selected = table->selectionModel()->selectedRows(TStockModel::Reference);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().data().toString(), "C");
}
