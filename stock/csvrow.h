#pragma once

#include <QStringList>

// One record of a CSV text and the physical line it starts on (the first
// line is 1; a quoted value with line breaks makes a record span lines).
struct TCsvRow {
    int Line = 0;
    QStringList Cells;
};
