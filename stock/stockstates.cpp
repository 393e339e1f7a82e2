#include "stock/stockstates.h"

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

constexpr int kVersion = 1;

// The kinds' names in the file; a name the tool does not know (written by a
// later version) is left out on reading.
struct TKindName {
    TKind Kind;
    const char *Name;
    const char *Label;
};

constexpr TKindName kKinds[] = {
    {TKind::ToPrepare, "to-prepare", "à préparer"},
    {TKind::ReadyToValidate, "ready", "prêt à valider"},
    {TKind::Validated, "validated", "validé"},
    {TKind::Error, "error", "erreur"},
    {TKind::Deletion, "deletion", "suppression"},
};

} // namespace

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

QString TStockStates::Load()
{
    states_.clear();
    QFile file(path_);
    if (!file.exists())
        return {};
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
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("version")).toInt() != kVersion)
        return SetAside(QStringLiteral("sa version n'est pas %1").arg(kVersion));
    const QJsonObject stocks = root.value(QLatin1String("stocks")).toObject();
    for (auto stock = stocks.begin(); stock != stocks.end(); ++stock) {
        const QJsonObject cars = stock.value().toObject();
        for (auto car = cars.begin(); car != cars.end(); ++car) {
            const QJsonObject entry = car.value().toObject();
            const QString kind = entry.value(QLatin1String("kind")).toString();
            for (const TKindName &name : kKinds) {
                if (kind == QLatin1String(name.Name) && name.Kind != TKind::ToPrepare)
                    states_[stock.key()][car.key()] = {
                        name.Kind, entry.value(QLatin1String("text")).toString(),
                        QDateTime::fromString(entry.value(QLatin1String("time")).toString(),
                                              Qt::ISODateWithMs)};
            }
        }
    }
    return {};
}

TStockState TStockStates::State(const QString &stockPath, const QString &reference) const
{
    return states_.value(Key(stockPath)).value(reference);
}

bool TStockStates::Set(const QString &stockPath, const QString &reference, TStockState state,
                       QString *error)
{
    const QString key = Key(stockPath);
    if (state.Kind == TKind::ToPrepare) {
        states_[key].remove(reference);
        if (states_[key].isEmpty())
            states_.remove(key);
    } else {
        if (!state.Time.isValid())
            state.Time = QDateTime::currentDateTimeUtc();
        states_[key][reference] = state;
    }
    return Save(error);
}

bool TStockStates::Save(QString *error)
{
    Bound();
    QJsonObject stocks;
    for (auto stock = states_.cbegin(); stock != states_.cend(); ++stock) {
        QJsonObject cars;
        for (auto car = stock->cbegin(); car != stock->cend(); ++car) {
            const auto name = std::find_if(std::begin(kKinds), std::end(kKinds),
                                           [&](const TKindName &n) { return n.Kind == car->Kind; });
            cars.insert(car.key(), QJsonObject{{QStringLiteral("kind"), QLatin1String(name->Name)},
                                               {QStringLiteral("text"), car->Text},
                                               {QStringLiteral("time"),
                                                car->Time.toUTC().toString(Qt::ISODateWithMs)}});
        }
        stocks.insert(stock.key(), cars);
    }
    const QJsonObject root{{QStringLiteral("version"), kVersion},
                           {QStringLiteral("stocks"), stocks}};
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

QString TStockStates::Key(const QString &stockPath)
{
    const QFileInfo info(stockPath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void TStockStates::Bound()
{
    qsizetype count = 0;
    for (const auto &cars : std::as_const(states_))
        count += cars.size();
    if (count <= maxEntries_)
        return;
    // The states of the stock file whose latest state is oldest go first,
    // and within a file its oldest states.
    std::vector<std::tuple<QDateTime, QDateTime, QString, QString>> entries;
    for (auto stock = states_.cbegin(); stock != states_.cend(); ++stock) {
        QDateTime latest;
        for (const TStockState &state : *stock)
            latest = std::max(latest, state.Time);
        for (auto car = stock->cbegin(); car != stock->cend(); ++car)
            entries.emplace_back(latest, car->Time, stock.key(), car.key());
    }
    std::sort(entries.begin(), entries.end());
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
    QFile::remove(aside);
    QFile::rename(path_, aside);
    return QStringLiteral("l'état des véhicules « %1 » est illisible (%2) : il est mis de côté "
                          "dans « %3 » et les états repartent de zéro")
        .arg(path_, reason, aside);
}
