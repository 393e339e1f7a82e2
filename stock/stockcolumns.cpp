/*
 * Maps a stock header's column names to fields through a table of aliases, comparing every name
 * through NameKey. The constructor walks the header once: it records the first column of each
 * field, keeps each unknown name once, and records a repeated field's name every time it recurs.
 * Index, Name, AnyKnown and MissingRequired only read what the constructor recorded.
 */
#include "stock/stockcolumns.h"

#include "stock/namekey.h"

#include <QHash>

namespace {

using TField = TStockColumns::TField;

struct TAliases {
    TField Field;
    const char *Names;
};

// Each field's names, separated by '|', the French name first; they are
// compared through NameKey.
constexpr TAliases kAliases[] = {
    {TField::Reference, "référence|ref|custom_ref"},
    {TField::Title, "titre|subject"},
    {TField::Description, "description|body"},
    {TField::Price, "prix|price"},
    {TField::Year, "année|mise en circulation|regdate"},
    {TField::Mileage, "kilométrage|km|mileage"},
    {TField::Fuel, "carburant|énergie|fuel"},
    {TField::Gearbox, "boîte de vitesses|boîte|gearbox"},
    {TField::Category, "catégorie|category"},
    {TField::Photos, "photos|photo"},
    {TField::ZipCode, "code postal|cp|zipcode"},
    {TField::Region, "région"},
    {TField::Department, "département|dpt_code"},
    {TField::AdNumber, "numéro d'annonce|annonce|n° annonce|n° d'annonce|ad"},
    {TField::Sold, "vendu"},
};

// Without any of these columns the file is refused; a row that leaves one empty gets a problem.
constexpr TField kRequired[] = {TField::Reference, TField::Title, TField::Description};

int FieldOf(const QString &name)
{
    // The lookup table is built on the first call. If two aliases gave the same key, the later one
    // would win, as QHash::insert replaces.
    static const QHash<QString, int> fields = [] {
        QHash<QString, int> keys;
        for (const TAliases &aliases : kAliases) {
            for (const QString &alias : QString::fromUtf8(aliases.Names).split(QLatin1Char('|')))
                keys.insert(NameKey(alias), int(aliases.Field));
        }
        return keys;
    }();
    // -1 for a name that no alias matches.
    return fields.value(NameKey(name), -1);
}

} // namespace

TStockColumns::TStockColumns(const QStringList &header) : header_(header)
{
    // -1 marks a field the header lacks; Index returns it as it stands.
    indexes_.fill(-1);
    for (int column = 0; column < header.size(); ++column) {
        const QString &name = header[column];
        // A spreadsheet writes a separator after the last column for cells
        // that once held something: such columns have no name.
        if (NameKey(name).isEmpty())
            continue;
        const int field = FieldOf(name);
        if (field < 0) {
            if (!unknown_.contains(name))
                unknown_.append(name);
        } else if (indexes_[size_t(field)] >= 0) {
            repeated_.append(name);
        } else {
            indexes_[size_t(field)] = column;
        }
    }
}

QString TStockColumns::Name(TField field) const
{
    const int index = Index(field);
    // For a field the header lacks, the French name stands in, so a problem about it still names a
    // column.
    return index >= 0 ? header_[index] : FrenchName(field);
}

QString TStockColumns::FrenchName(TField field)
{
    for (const TAliases &aliases : kAliases) {
        if (aliases.Field == field)
            return QString::fromUtf8(aliases.Names).section(QLatin1Char('|'), 0, 0);
    }
    return {};
}

bool TStockColumns::AnyKnown() const
{
    for (const int index : indexes_) {
        if (index >= 0)
            return true;
    }
    return false;
}

QStringList TStockColumns::MissingRequired() const
{
    QStringList missing;
    for (const TField field : kRequired) {
        if (Index(field) < 0)
            missing.append(FrenchName(field));
    }
    return missing;
}
