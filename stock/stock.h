#pragma once

#include "stock/stockcar.h"
#include "stock/stockproblem.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// What TStockFile::Read found in a stock file.
struct TStock {
    // The file and its folder, canonical.
    QString Path;
    QString Folder;
    // Why the file was refused as a whole, in French; empty when it was read.
    // A refused file has no cars.
    QString Refusal;
    // TTextDecoder's name of the encoding the file was read in.
    QString Encoding;
    QChar Separator;
    QList<TStockCar> Cars;
    // Every problem of the file, in the file's order: its header's and its
    // rows' (the latter also in their car's Problems).
    QList<TStockProblem> Problems;
    // Columns of the header that the tool does not know and ignores.
    QStringList UnknownColumns;

    bool Refused() const { return !Refusal.isEmpty(); }
};
