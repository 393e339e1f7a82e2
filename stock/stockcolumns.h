#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// Which column of a stock file's header holds which value. A column is
// known by its French name or by the name of the site's form field, without
// regard to case, accents, spaces or punctuation ("Boîte de vitesses",
// "gearbox", "BOITE").
class TStockColumns {
public:
    enum class TField {
        Reference,
        Title,
        Description,
        Price,
        Year,
        Mileage,
        Fuel,
        Gearbox,
        Category,
        Photos,
        ZipCode,
        Region,
        Department,
        AdNumber,
        Sold,
    };
    static constexpr int kFieldCount = int(TField::Sold) + 1;

    explicit TStockColumns(const QStringList &header);

    // The column's index in a row, or -1 when the header has none.
    int Index(TField field) const { return indexes_[size_t(field)]; }
    // The column's name as the header writes it, or its French name when
    // the header has none.
    QString Name(TField field) const;
    // The French name of a field.
    static QString FrenchName(TField field);

    // Whether any column of the header is known: a first line with none is
    // a line of values, not a header.
    bool AnyKnown() const;
    // French names of the required columns the header lacks.
    QStringList MissingRequired() const;
    // Header names that match no field, once each, in the header's order.
    const QStringList &Unknown() const { return unknown_; }
    // Header names of columns that repeat an earlier column's field.
    const QStringList &Repeated() const { return repeated_; }

private:
    std::array<int, kFieldCount> indexes_;
    QStringList header_;
    QStringList unknown_;
    QStringList repeated_;
};
