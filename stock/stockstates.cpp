/*
 * Keeps each car's state in memory and in one JSON file, by account and then by reference. Load
 * fills states_ from the file; it moves a version 1 file's states to the given account, or sets
 * aside a file it cannot use. Set and SetAdNumber change one entry and then call Save. Save first
 * trims states_ to maxEntries_ through Bound, then writes the whole map through QSaveFile. Read
 * and Save share kKinds to turn kinds into names and back. A state to prepare with no ad number is
 * never kept, since State already gives that by default.
 */
#include "stock/stockstates.h"

#include "stock/advertiserprofile.h"
#include "userfiles/userfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using TKind = TStockState::TKind;

// Version 1 kept the states by stock file, version 2 by account.
constexpr int kVersion = 2;

// The kinds' names in the file; a name the tool does not know (written by a
// later version) is left out on reading.
struct TKindName {
    TKind Kind;
    const char *Name;
    const char *Label;
};

// Every kind of TStockState appears here once, so Save's lookup always finds a name, and Label
// finds a label for each.
constexpr TKindName kKinds[] = {
    {TKind::ToPrepare, "to-prepare", "à préparer"},
    {TKind::ReadyToValidate, "ready", "prêt à valider"},
    {TKind::Validated, "validated", "validé"},
    {TKind::Error, "error", "erreur"},
    {TKind::Deletion, "deletion", "suppression"},
};

} // namespace

QString TStockStates::Account(const QString &host, const TAdvertiserProfile &profile)
{
    const QString siren = TAdvertiserProfile::Digits(profile.Siren);
    // Without SIREN digits, the e-mail stands in, trimmed and in lower case, so a change of case
    // or a stray space in the profile does not make a second account.
    return host + QLatin1Char(' ') + (siren.isEmpty() ? profile.Email.trimmed().toLower() : siren);
}

QString TStockStates::DefaultPath()
{
    return userfiles::StateFolder() + QStringLiteral("/stock-states.json");
}

QString TStockStates::Label(TKind kind)
{
    for (const TKindName &name : kKinds) {
        if (name.Kind == kind)
            return QString::fromUtf8(name.Label);
    }
    return {};
}

TStockStates::TStockStates(const QString &path, qsizetype maxEntries)
    : path_(path), maxEntries_(maxEntries)
{}

QString TStockStates::Load(const QString &account)
{
    // Cleared first, so that a missing or set-aside file leaves no states from an earlier Load.
    states_.clear();
    QFile file(path_);
    if (!file.exists())
        return {};
    // The size is checked before opening, so an oversized file is set aside without being read.
    // The read below is bounded by the same limit.
    if (file.size() > kMaxFileBytes)
        return SetAside(QStringLiteral("il pèse plus de %1 Mo").arg(kMaxFileBytes / (1024 * 1024)));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("l'état des véhicules « %1 » ne peut pas être lu : %2")
            .arg(path_, file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxFileBytes), &error);
    file.close();
    if (error.error != QJsonParseError::NoError)
        return SetAside(error.errorString());
    // A document whose root is not an object gives an empty object, so its version reads as 0 and
    // the file is set aside.
    const QJsonObject root = document.object();
    const int version = root.value(QLatin1String("version")).toInt();
    if (version == 1) {
        // Kept for the account the tool is given; without one, left as it is.
        if (!account.isEmpty())
            Migrate(root.value(QLatin1String("stocks")).toObject(), account);
        return {};
    }
    if (version != kVersion)
        return SetAside(QStringLiteral("sa version n'est pas %1").arg(kVersion));
    const QJsonObject accounts = root.value(QLatin1String("accounts")).toObject();
    for (auto group = accounts.begin(); group != accounts.end(); ++group) {
        const QJsonObject cars = group.value().toObject();
        for (auto car = cars.begin(); car != cars.end(); ++car) {
            const TStockState state = Read(car.value().toObject());
            // This is the same rule as Set: a state to prepare with no ad number equals the
            // default, and keeping it would only use room under maxEntries_. Read turns an unknown
            // kind into a state to prepare, so such an entry is kept only when it has an ad
            // number.
            if (state.Kind != TKind::ToPrepare || !state.AdNumber.isEmpty())
                states_[group.key()][car.key()] = state;
        }
    }
    return {};
}

TStockState TStockStates::Read(const QJsonObject &entry)
{
    // The ad number and what was posted are read whatever the kind. Text and time are read only
    // for a kind listed in kKinds, so an unknown kind comes back with no reason and no time.
    const QString kind = entry.value(QLatin1String("kind")).toString();
    TStockState state;
    state.AdNumber = entry.value(QLatin1String("ad")).toString();
    state.Posted = entry.value(QLatin1String("posted")).toObject();
    for (const TKindName &name : kKinds) {
        if (kind == QLatin1String(name.Name)) {
            state.Kind = name.Kind;
            state.Text = entry.value(QLatin1String("text")).toString();
            // Save writes an invalid time as an empty string, and that parses back as an invalid
            // time.
            state.Time = QDateTime::fromString(entry.value(QLatin1String("time")).toString(),
                                               Qt::ISODateWithMs);
        }
    }
    return state;
}

void TStockStates::Migrate(const QJsonObject &stocks, const QString &account)
{
    // The file stays beside as it was; the states go to the account, the
    // latest of a reference kept in several files winning.
    QFile::remove(path_ + QStringLiteral(".v1"));
    QFile::copy(path_, path_ + QStringLiteral(".v1"));
    QHash<QString, TStockState> &cars = states_[account];
    for (auto stock = stocks.begin(); stock != stocks.end(); ++stock) {
        const QJsonObject entries = stock.value().toObject();
        for (auto car = entries.begin(); car != entries.end(); ++car) {
            const TStockState state = Read(car.value().toObject());
            if (state.Kind == TKind::ToPrepare)
                continue;
            const auto kept = cars.constFind(car.key());
            // Example: a reference validated at 10:00 in one file and in error at 11:00 in another
            // keeps the error. When the times are equal, the entry met first stays.
            if (kept == cars.cend() || kept->Time < state.Time)
                cars.insert(car.key(), state);
        }
    }
    // states_[account] above inserts an empty map; it is removed here when nothing was carried
    // over.
    if (cars.isEmpty())
        states_.remove(account);
    // Saving writes version 2, so the migration runs only once and the next Load reads the new
    // layout.
    Save();
}

TStockState TStockStates::State(const QString &account, const QString &reference) const
{
    // A missing account or reference gives a default state: to prepare, with no time and no ad
    // number. Nothing is inserted.
    return states_.value(account).value(reference);
}

bool TStockStates::Set(const QString &account, const QString &reference, TStockState state,
                       QString *error)
{
    const QString &key = account;
    const TStockState kept = State(account, reference);
    if (state.AdNumber.isEmpty())
        state.AdNumber = kept.AdNumber;
    // A state back to prepare takes no Posted from the kept one, so what was sent is dropped when
    // a car returns to that state.
    if (state.Posted.isEmpty() && state.Kind != TKind::ToPrepare)
        state.Posted = kept.Posted;
    // Erasing rather than storing keeps default states out of the map; an account left empty is
    // removed too, since states_[key] would otherwise stay as an empty map.
    if (state.Kind == TKind::ToPrepare && state.AdNumber.isEmpty()) {
        states_[key].remove(reference);
        if (states_[key].isEmpty())
            states_.remove(key);
    } else {
        // A state to prepare keeps no time, as TStockState requires.
        if (!state.Time.isValid() && state.Kind != TKind::ToPrepare)
            state.Time = QDateTime::currentDateTimeUtc();
        states_[key][reference] = state;
    }
    return Save(error);
}

bool TStockStates::SetAdNumber(const QString &account, const QString &reference,
                               const QString &number, QString *error)
{
    TStockState state = State(account, reference);
    state.AdNumber = number;
    // Setting a number on a car to prepare keeps its entry, with no time. Clearing the number of
    // such a car erases the entry, as Set does.
    if (state.Kind == TKind::ToPrepare && number.isEmpty()) {
        states_[account].remove(reference);
        if (states_[account].isEmpty())
            states_.remove(account);
        return Save(error);
    }
    states_[account][reference] = state;
    return Save(error);
}

bool TStockStates::Save(QString *error)
{
    // Bound runs before each write, so the file never holds more than maxEntries_ states.
    Bound();
    QJsonObject accounts;
    for (auto group = states_.cbegin(); group != states_.cend(); ++group) {
        QJsonObject cars;
        for (auto car = group->cbegin(); car != group->cend(); ++car) {
            const auto name = std::find_if(std::begin(kKinds), std::end(kKinds),
                                           [&](const TKindName &n) { return n.Kind == car->Kind; });
            QJsonObject entry{
                {QStringLiteral("kind"), QLatin1String(name->Name)},
                {QStringLiteral("text"), car->Text},
                {QStringLiteral("time"), car->Time.toUTC().toString(Qt::ISODateWithMs)}};
            if (!car->AdNumber.isEmpty())
                entry.insert(QStringLiteral("ad"), car->AdNumber);
            if (!car->Posted.isEmpty())
                entry.insert(QStringLiteral("posted"), car->Posted);
            cars.insert(car.key(), entry);
        }
        accounts.insert(group.key(), cars);
    }
    const QJsonObject root{{QStringLiteral("version"), kVersion},
                           {QStringLiteral("accounts"), accounts}};
    // The state folder may not exist yet on the first save.
    QDir().mkpath(QFileInfo(path_).path());
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("l'état des véhicules n'a pas pu être enregistré dans « %1 » : %2")
                     .arg(path_, file.errorString());
    return false;
}

void TStockStates::Bound()
{
    qsizetype count = 0;
    for (const auto &cars : std::as_const(states_))
        count += cars.size();
    if (count <= maxEntries_)
        return;
    // The states of the account whose latest state is oldest go first, and
    // within an account its oldest states.
    std::vector<std::tuple<QDateTime, QDateTime, QString, QString>> entries;
    // The tuples sort by the account's latest time, then by the state's own time, then by account
    // and reference.
    for (auto stock = states_.cbegin(); stock != states_.cend(); ++stock) {
        QDateTime latest;
        for (const TStockState &state : *stock)
            latest = std::max(latest, state.Time);
        for (auto car = stock->cbegin(); car != stock->cend(); ++car)
            entries.emplace_back(latest, car->Time, stock.key(), car.key());
    }
    std::sort(entries.begin(), entries.end());
    // Example: with maxEntries_ at 3 and 5 states kept, the first two entries of the sorted list
    // go.
    for (qsizetype i = 0; i < count - maxEntries_; ++i) {
        const auto &[latest, time, stock, reference] = entries[size_t(i)];
        states_[stock].remove(reference);
        if (states_[stock].isEmpty())
            states_.remove(stock);
    }
}

QString TStockStates::SetAside(const QString &reason)
{
    const QString aside = path_ + QStringLiteral(".bad");
    // QFile::rename does not replace an existing file, so an older .bad is removed first. The
    // states stay empty, as Load cleared them.
    QFile::remove(aside);
    QFile::rename(path_, aside);
    return QStringLiteral("l'état des véhicules « %1 » est illisible (%2) : il est mis de côté "
                          "dans « %3 » et les états repartent de zéro")
        .arg(path_, reason, aside);
}
