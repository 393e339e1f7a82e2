#pragma once

#include "stock/csvrow.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The records of a CSV text, read by libcsv: values quoted or not, with
// separators, doubled quotes and line breaks inside quotes. Lines that hold
// no value (blank, or separators only) give no record. Values are trimmed,
// and their line breaks are "\n" whatever the file's.
class TCsvTable {
public:
    // The separator of the first line that is not blank: the most frequent
    // of ';', ',' and tab outside quotes, ';' on a tie with it or when there
    // is none (a file of one column).
    static char Separator(const QByteArray &text);

    // Far more columns than a table of vehicles has: past them a line is no
    // record of one.
    static constexpr qsizetype kMaxCells = 1000;

    // Reads UTF-8 text. Past maxRows records, or at a record of more than
    // kMaxCells values, it stops and says so: a file that is no table is
    // refused without reading it through.
    void Parse(const QByteArray &text, char separator, qsizetype maxRows);

    const QList<TCsvRow> &Rows() const { return rows_; }
    bool TooManyRows() const { return tooManyRows_; }
    // The line of the first record of more than kMaxCells values, or 0.
    int WideLine() const { return wideLine_; }

private:
    static void OnField(void *field, size_t size, void *table);
    static void OnRowEnd(int terminator, void *table);

    QList<TCsvRow> rows_;
    QStringList cells_;
    int line_ = 0;
    int rowLine_ = 0;
    bool tooManyRows_ = false;
    int wideLine_ = 0;
};
