#pragma once

#include "stock/csvtable.h"
#include "stock/sitelists.h"
#include "stock/stock.h"
#include "stock/stockcolumns.h"

#include <QHash>
#include <QString>

class TStockPhotos;

// Reads the stock file a spreadsheet or a dealer's software exported: one
// row a vehicle under a header row, separated by ';', ',' or tabs, in UTF-8
// or Windows-1252. A row with problems is kept with them and the other rows
// read on; a file that is no such table is refused as a whole, quickly and
// without reading it through. The file is only read.
class TStockFile {
public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    static constexpr int kMaxCars = 5000;

    static TStock Read(const QString &path);

private:
    TStockFile(TStock &stock, const TStockColumns &columns, const TSiteLists &lists,
               const TStockPhotos &photos);
    static QByteArray ReadBytes(const QString &path, TStock &stock);
    static QString NotText(const QByteArray &bytes);
    void ReadRow(const TCsvRow &row, int columnCount);
    QString Cell(const TCsvRow &row, TStockColumns::TField field) const;
    QString ListCode(TSiteLists::TList list, TStockColumns::TField field, const QString &cell,
                     TStockCar &car);
    void ReadLocation(const TCsvRow &row, TStockCar &car);
    void Problem(TStockCar &car, TStockColumns::TField field, const QString &message);
    void Problem(TStockCar &car, const QString &column, const QString &message);

    TStock &stock_;
    const TStockColumns &columns_;
    const TSiteLists &lists_;
    const TStockPhotos &photos_;
    // Each reference's line, to tell a repeated one.
    QHash<QString, int> references_;
};
