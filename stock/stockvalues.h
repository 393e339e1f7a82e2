#pragma once

#include <QString>
#include <QStringList>

// The values of a stock file's cells as the site's form takes them. Each
// reads a trimmed, non-empty cell and gives the value, or leaves it empty
// and sets *problem to what is wrong and what was expected, in French.
class TStockValues {
public:
    // A whole, positive number however a spreadsheet or a person writes it:
    // "12 990 €", "12990", "12.990" (a dot before groups of three digits),
    // "12 990,00 €"; the units are words that may follow it ("€", "km").
    // Spaces include the no-break spaces that French number formats use.
    static QString Number(const QString &cell, const QStringList &units, QString *problem);
    // "2019", "15/03/2019", "03/2019", "2019-03-15" give "2019", between
    // 1900 and next year.
    static QString Year(const QString &cell, QString *problem);
    // Five digits; four when the spreadsheet took the code for a number and
    // dropped its leading zero ("1000" for Ain's "01000").
    static QString ZipCode(const QString &cell, QString *problem);
    static QString AdNumber(const QString &cell, QString *problem);
    // oui/non, o/n, 1/0, x, yes/no, vrai/faux.
    static bool YesNo(const QString &cell, QString *problem);

    // « text », as messages quote a value.
    static QString Quoted(const QString &text);
    // "12 990 €", "85 000 km": a number's digits grouped in thousands as
    // French writes them, then its unit.
    static QString Grouped(const QString &digits, const QString &unit);
};
