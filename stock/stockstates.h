#pragma once

#include "stock/stockstate.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

struct TAdvertiserProfile;

// Each car's state, kept across restarts in the user's state folder, by the
// account the car is posted with (the site and the advertiser) and the
// car's reference: whatever file a stock comes in (a new export, another
// name, another folder), its cars keep their states. A car with no state
// kept is « à préparer ». The file is replaced whole at each save, so that
// a tool killed while saving leaves the file before or after, and it is
// bounded: past maxEntries states, those of the accounts left longest go.
// A file that cannot be read as such is set aside as <path>.bad and the
// states begin anew. The states an earlier version kept by stock file are
// carried over once to the account in use, the latest state of a reference
// winning, and that file is kept beside as <path>.v1.
class TStockStates {
public:
    static constexpr qsizetype kMaxEntries = 20000;
    // Far above what kMaxEntries states take: a larger file is no file of
    // the tool's.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    // $XDG_STATE_HOME/nvk/stock-states.json, the state folder defaulting to
    // ~/.local/state.
    static QString DefaultPath();
    // The French name of a kind: « prêt à valider ».
    static QString Label(TStockState::TKind kind);

    explicit TStockStates(const QString &path = DefaultPath(), qsizetype maxEntries = kMaxEntries);

    // The account a profile posts with on the site's host: the host and the
    // company's SIREN (its e-mail when it has none).
    static QString Account(const QString &host, const TAdvertiserProfile &profile);

    // Reads the file; states kept by stock file go to Account. Empty, or
    // what was wrong with the file, in French, when it was set aside.
    QString Load(const QString &account = {});
    TStockState State(const QString &account, const QString &reference) const;
    // Sets the state, with the current time when it has none, and saves; an
    // ad number kept stays when the state brings none.
    bool Set(const QString &account, const QString &reference, TStockState state,
             QString *error = nullptr);
    // Keeps the number of the car's ad (empty: none), whatever its state.
    bool SetAdNumber(const QString &account, const QString &reference, const QString &number,
                     QString *error = nullptr);
    bool Save(QString *error = nullptr);

private:
    static TStockState Read(const QJsonObject &entry);
    void Migrate(const QJsonObject &stocks, const QString &account);
    void Bound();
    QString SetAside(const QString &reason);

    QString path_;
    qsizetype maxEntries_;
    // By account, then by reference.
    QHash<QString, QHash<QString, TStockState>> states_;
};
