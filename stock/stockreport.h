#pragma once

#include <QString>

struct TStock;
class TStockStates;

// The cars of a stock and their states as a CSV file that a spreadsheet
// opens as it is and TStockFile's reader reads back: UTF-8 with a BOM, ';'
// between values, CRLF at line ends, as Excel's « CSV UTF-8 » writes it.
class TStockReport {
public:
    // Columns: référence; titre; état; date; détail (an error's reason, then
    // the car's problems). False and *error when it could not be written.
    // The states are those of the account.
    static bool Export(const QString &path, const TStock &stock, const TStockStates &states,
                       const QString &account, QString *error = nullptr);

    // A value as a CSV cell: quoted when it holds a separator, a quote or a
    // line break. A value that a spreadsheet would take for a formula gets
    // an apostrophe first: an error's reason is a page's text, and a page
    // must not make the dealer's spreadsheet compute.
    static QString Cell(const QString &value);
};
