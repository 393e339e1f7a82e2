#pragma once

#include <QString>
#include <QStringList>

// One vehicle of a stock file, its values as the site's form takes them:
// numbers as plain digits, list entries as the site's codes. A value the
// row leaves empty stays empty, but for the category, "2" (Voitures).
struct TStockCar {
    // The physical line of the file where the car's row starts.
    int Line = 0;
    QString Reference;
    QString Title;
    QString Description;
    QString Price;
    QString Year;
    QString Mileage;
    QString Fuel;
    QString Gearbox;
    QString Category;
    // Overrides of the advertiser's location, as codes of the site's lists;
    // empty when the row has none. A row that names a department alone gets
    // the department's region.
    QString ZipCode;
    QString Region;
    QString Department;
    // The ad already posted for the car, if the row names it.
    QString AdNumber;
    bool Sold = false;
    // Absolute paths, symbolic links resolved.
    QStringList Photos;
    // What is wrong in the row, each as TStockProblem::Text() gives it; a
    // car with problems is shown, marked, and never posted as it is.
    QStringList Problems;
};
