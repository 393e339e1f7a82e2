#pragma once

#include "stock/stockstate.h"

#include <QHash>
#include <QString>

// Each car's state, kept across restarts in the user's state folder, by the
// stock file's canonical path and the car's reference. A car with no state
// kept is « à préparer ». The file is replaced whole at each save, so that
// a tool killed while saving leaves the file before or after, and it is
// bounded: past maxEntries states, those of the stock files left longest
// go. A file that cannot be read as such is set aside as <path>.bad and the
// states begin anew.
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

    // Reads the file. Empty, or what was wrong with the file, in French,
    // when it was set aside.
    QString Load();
    TStockState State(const QString &stockPath, const QString &reference) const;
    // Sets the state, with the current time when it has none, and saves.
    bool Set(const QString &stockPath, const QString &reference, TStockState state,
             QString *error = nullptr);
    bool Save(QString *error = nullptr);

private:
    static QString Key(const QString &stockPath);
    void Bound();
    QString SetAside(const QString &reason);

    QString path_;
    qsizetype maxEntries_;
    // By stock file, then by reference.
    QHash<QString, QHash<QString, TStockState>> states_;
};
