/*
 * Writes a stock's cars with the account's states as CSV. Export builds one line per car from the
 * stock and TStockStates and passes every value through Cell. It then writes the BOM and the UTF-8
 * text through QSaveFile, which replaces the file only on commit.
 */
#include "stock/stockreport.h"

#include "stock/stock.h"
#include "stock/stockstates.h"

#include <QSaveFile>

bool TStockReport::Export(const QString &path, const TStock &stock, const TStockStates &states,
                          const QString &account, QString *error)
{
    QString text = QStringLiteral("référence;titre;état;date;détail\r\n");
    for (const TStockCar &car : stock.Cars) {
        const TStockState state = states.State(account, car.Reference);
        QStringList detail;
        if (!state.Text.isEmpty())
            detail.append(state.Text);
        // The state's reason comes first, then each of the car's problems, one per line inside the
        // single détail cell.
        detail.append(car.Problems);
        // A car the file gets wrong is never posted, whatever state it had.
        const QString label = car.Problems.isEmpty() ? TStockStates::Label(state.Kind)
                                                     : QStringLiteral("erreur dans le fichier");
        const QStringList cells = {car.Reference, car.Title, label,
                                   state.Time.isValid() ? state.Time.toLocalTime().toString(
                                                              QStringLiteral("dd/MM/yyyy HH:mm"))
                                                        : QString(),
                                   detail.join(QLatin1Char('\n'))};
        QStringList line;
        for (const QString &cell : cells)
            line.append(Cell(cell));
        text += line.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    QSaveFile file(path);
    // If opening, either write or the commit fails, the earlier file stays as it was, and
    // QSaveFile's error is reported.
    if (file.open(QIODevice::WriteOnly) && file.write("\xEF\xBB\xBF") == 3 &&
        file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("le rapport « %1 » n'a pas pu être écrit : %2")
                     .arg(path, file.errorString());
    return false;
}

QString TStockReport::Cell(const QString &value)
{
    QString cell = value;
    // A line break inside a cell is CRLF, as Excel writes it.
    cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cell.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && formulaStarts.contains(cell[0]))
        cell.prepend(QLatin1Char('\''));
    // Example: "=1;2" first gets its apostrophe, then holds a ';', so it is written as "'=1;2" in
    // quotes. A value with white space at either end is quoted too, so that white space stays
    // inside the value.
    if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell != cell.trimmed()) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}
