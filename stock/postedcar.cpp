/*
 * Records what an ad was posted with and tells what has changed since. Snapshot stores each
 * compared vehicle value under its key, with two lists of photo hashes: the originals and those
 * sent. Changes reads such a snapshot back and compares it with the car as it is now. It gives one
 * line per changed value and one line for the photos.
 */
#include "stock/postedcar.h"

#include "stock/stockcar.h"
#include "stock/stockvalues.h"

#include <QJsonArray>

#include <algorithm>

namespace postedcar {

namespace {

// The values compared, by their key in the snapshot: how each is named and
// shown in a change, its old and new values side by side, or the name alone
// for a long text.
struct TValue {
    const char *Key;
    QString TStockCar::*Field;
    const char *Name;
    const char *Unit;
    bool Shown;
};

const TValue kValues[] = {
    {"title", &TStockCar::Title, "titre", nullptr, true},
    {"description", &TStockCar::Description, "description", nullptr, false},
    {"price", &TStockCar::Price, "prix", "€", true},
    {"year", &TStockCar::Year, "année", nullptr, true},
    {"mileage", &TStockCar::Mileage, "kilométrage", "km", true},
    {"fuel", &TStockCar::Fuel, "carburant", nullptr, false},
    {"gearbox", &TStockCar::Gearbox, "boîte", nullptr, false},
    {"category", &TStockCar::Category, "catégorie", nullptr, false},
    {"zipcode", &TStockCar::ZipCode, "code postal", nullptr, true},
    {"region", &TStockCar::Region, "région", nullptr, false},
    {"department", &TStockCar::Department, "département", nullptr, false},
};

// An empty value shows as "(vide)" so that a cleared field reads plainly; a value with a unit goes
// through TStockValues::Grouped.
QString Shown(const QString &value, const char *unit)
{
    if (value.isEmpty())
        return QStringLiteral("(vide)");
    return unit ? TStockValues::Grouped(value, QString::fromUtf8(unit)) : value;
}

} // namespace

QJsonObject Snapshot(const TStockCar &Car, const QStringList &OriginalHashes,
                     const QStringList &SentHashes)
{
    QJsonObject snapshot;
    for (const TValue &value : kValues)
        snapshot.insert(QLatin1String(value.Key), Car.*value.Field);
    snapshot.insert(QStringLiteral("photos"), QJsonArray::fromStringList(OriginalHashes));
    snapshot.insert(QStringLiteral("sent"), QJsonArray::fromStringList(SentHashes));
    return snapshot;
}

QStringList Changes(const QJsonObject &Posted, const TStockCar &Car,
                    const QStringList *OriginalHashes)
{
    QStringList changes;
    // An empty snapshot yields no changes at all, rather than every field as changed.
    if (Posted.isEmpty())
        return changes;
    for (const TValue &value : kValues) {
        // A key missing from the snapshot reads as an empty string, so a value set since then
        // counts as a change.
        const QString before = Posted.value(QLatin1String(value.Key)).toString();
        const QString now = Car.*value.Field;
        if (before == now)
            continue;
        const QString name = QString::fromUtf8(value.Name);
        changes.append(value.Shown
                           ? QStringLiteral("%1 : %2 → %3")
                                 .arg(name, Shown(before, value.Unit), Shown(now, value.Unit))
                           : name);
    }
    // Only the "photos" list is compared; "sent" is stored but not read here. Without
    // OriginalHashes, photos are left out.
    if (OriginalHashes) {
        QStringList before;
        for (const QJsonValue &hash : Posted.value(QLatin1String("photos")).toArray())
            before.append(hash.toString());
        // A photo changed is one whose place holds another content, or one
        // added or taken away.
        qsizetype changed = std::abs(before.size() - OriginalHashes->size());
        // Example: before [a, b, c] and now [a, x]: one photo taken away plus one place differing
        // gives "2 photos changées".
        for (qsizetype i = 0; i < std::min(before.size(), OriginalHashes->size()); ++i) {
            if (before[i] != (*OriginalHashes)[i])
                ++changed;
        }
        if (changed == 1)
            changes.append(QStringLiteral("1 photo changée"));
        else if (changed > 1)
            changes.append(QStringLiteral("%1 photos changées").arg(changed));
    }
    return changes;
}

} // namespace postedcar
