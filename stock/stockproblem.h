#pragma once

#include <QString>

// What is wrong in a stock file, where: a line, the name of its column as
// the file's header writes it (empty for the row as a whole), and what is
// wrong and what was expected.
struct TStockProblem {
    int Line = 0;
    QString Column;
    QString Message;

    // « ligne 7, prix : « douze mille » n'est pas un nombre »: the column's
    // name stands inside the sentence, in lower case whatever the header's.
    QString Text() const
    {
        if (Column.isEmpty())
            return QStringLiteral("ligne %1 : %2").arg(Line).arg(Message);
        return QStringLiteral("ligne %1, %2 : %3").arg(Line).arg(Column.toLower(), Message);
    }
};
