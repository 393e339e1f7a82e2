/*
 * Loads the account's ads once from the ads.json resource into a seed list, and keeps a working
 * copy that publish and remove change and reset restores. Every method that reads or writes the
 * working copy or the number counter takes the mutex. The password is set only in the constructor,
 * so passwordMatches reads it without the lock. find and remove compare ids exactly and act on the
 * first match.
 */
#include "practice/adstore.h"

#include "practice/pagetemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace practice {

namespace {

// Numbers of ads published while the site runs start above every seeded one,
// the way the real site's numbers only grow.
constexpr long long firstNewNumber = 160000001;

} // namespace

AdStore::AdStore(const std::string &password)
{
    // PageTemplate::resource throws std::runtime_error when ads.json is not compiled in, so no
    // store can be built without it.
    const QJsonObject root = QJsonDocument::fromJson(PageTemplate::resource("ads.json")).object();
    password_ = !password.empty()
                    ? password
                    : root.value("account").toObject().value("password").toString().toStdString();
    for (const QJsonValue &value : root.value("ads").toArray()) {
        const QJsonObject o = value.toObject();
        // Fields missing from an entry come out as empty strings or 0 through Qt's conversions,
        // and photoCount starts at 0 for every seeded ad.
        seed_.push_back(Ad{o.value("id").toString().toStdString(),
                           o.value("title").toString().toStdString(), o.value("price").toInteger(),
                           o.value("city").toString().toStdString(),
                           o.value("zipcode").toString().toStdString(),
                           o.value("date").toString().toStdString(), 0});
    }
    reset();
}

void AdStore::reset()
{
    std::lock_guard lock(mutex_);
    ads_ = seed_;
    // The counter restarts here, so after a reset the first ad published again gets 160000001.
    nextNumber_ = firstNewNumber;
}

std::vector<Ad> AdStore::published() const
{
    std::lock_guard lock(mutex_);
    return ads_;
}

std::optional<Ad> AdStore::find(const std::string &id) const
{
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(ads_.begin(), ads_.end(), [&](const Ad &ad) { return ad.id == id; });
    if (it == ads_.end()) {
        return std::nullopt;
    }
    return *it;
}

bool AdStore::passwordMatches(const std::string &password) const
{
    return password == password_;
}

std::optional<Ad> AdStore::remove(const std::string &id)
{
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(ads_.begin(), ads_.end(), [&](const Ad &ad) { return ad.id == id; });
    if (it == ads_.end()) {
        return std::nullopt;
    }
    Ad removed = *it;
    ads_.erase(it);
    return removed;
}

Ad AdStore::publish(Ad ad)
{
    std::lock_guard lock(mutex_);
    // The caller's id is overwritten: the first publish gives "160000001" and the next
    // "160000002".
    ad.id = std::to_string(nextNumber_++);
    ads_.push_back(ad);
    return ad;
}

} // namespace practice
