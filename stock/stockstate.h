#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Where a car of the stock stands with the site. Kinds to come (a deletion
// under way, a deleted ad) say in Text how far they got.
struct TStockState {
    // Deletion: the car's ad was deleted as far as Text says (« mot de passe
    // envoyé », « mot de passe refusé », …).
    enum class TKind { ToPrepare, ReadyToValidate, Validated, Error, Deletion };

    TKind Kind = TKind::ToPrepare;
    // An error's reason.
    QString Text;
    // When the car came to this state; none for ToPrepare.
    QDateTime Time;
    // The number the site gave the car's ad, as the user entered it in the
    // table (the stock file's own, where it has one, wins).
    QString AdNumber = {};
    // What the tool sent when the ad was validated (postedcar.h); kept
    // until the car is validated again.
    QJsonObject Posted = {};
};
