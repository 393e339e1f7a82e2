#pragma once

#include <QJsonObject>
#include <QStringList>

struct TStockCar;

// What the tool sent of a car when its ad was validated: each value of the
// form the car's row gave, and the content hash (SHA-256, hex) of each
// photo, the original's and what was sent of it. Kept with the car's state,
// it tells what the file has changed since, in the user's words.
namespace postedcar {

QJsonObject Snapshot(const TStockCar &Car, const QStringList &OriginalHashes,
                     const QStringList &SentHashes);

// What the car's row says otherwise than the ad posted: « prix : 12 990 € →
// 11 990 € », « description », « 2 photos changées ». Photos are compared
// only when OriginalHashes is given (the photos read since the file was).
QStringList Changes(const QJsonObject &Posted, const TStockCar &Car,
                    const QStringList *OriginalHashes);

} // namespace postedcar
