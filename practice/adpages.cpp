/*
 * Serves the ad pages of the practice site from an AdStore: the home page with the number of
 * published ads, the list filtered by a search text, a single ad, and a deletion that goes through
 * several steps. Deletion starts with show and cmd=delete, which renders the confirmation page.
 * deletionStep then handles step=confirm, which asks for the password, and step=password, which
 * checks it and removes the ad. Each Reply carries a JSON event saying what was viewed or done,
 * including whether the ad was known and, for a deletion, whether the password matched and
 * anything was removed.
 */
#include "practice/adpages.h"

#include "practice/pagetemplate.h"
#include "practice/text.h"

#include <QString>

#include <httplib.h>

namespace practice {

namespace {

constexpr std::string_view deleteTitle = "Supprimer une annonce";

// Only the id is query-encoded, and the section is used as given. Example: section "17_s" and id
// "12" give "/ai?ca=17_s&id=12&cmd=delete".
std::string adHref(const std::string &ca, const std::string &id, bool deletion)
{
    return "/ai?ca=" + ca + "&id=" + httplib::detail::encode_query_param(id) +
           (deletion ? "&cmd=delete" : "");
}

// The template values shared by the ad, deletion, password and deleted pages; every one of them
// gets the deletion link.
PageTemplate::Values adValues(const Ad &ad, const std::string &ca)
{
    return {{"id", ad.id},
            {"title", ad.title},
            {"price", formatPrice(ad.price)},
            {"city", ad.city},
            {"zipcode", ad.zipcode},
            {"date", ad.date},
            {"ca", ca},
            {"photo_count", std::to_string(ad.photoCount)},
            {"delete_href", adHref(ca, ad.id, true)}};
}

} // namespace

AdPages::AdPages(AdStore &ads) : ads_(ads) {}

Reply AdPages::home()
{
    const std::string content =
        PageTemplate::render("home.html", {{"count", std::to_string(ads_.published().size())}});
    return Reply::page(200, "Accueil", content, QJsonObject{{"event", "view"}, {"page", "home"}});
}

// The search is a case-insensitive substring match over the title, city and id joined by spaces;
// an empty q lists every published ad.
Reply AdPages::list(const httplib::Request &request)
{
    const std::string query = param(request, "q");
    std::string rows;
    std::size_t count = 0;
    for (const Ad &ad : ads_.published()) {
        const std::string haystack = lower(ad.title + ' ' + ad.city + ' ' + ad.id);
        if (!query.empty() && haystack.find(lower(query)) == std::string::npos) {
            continue;
        }
        // The list always links with the fixed section "17_s", whatever section the request came
        // with.
        PageTemplate::Values values = adValues(ad, "17_s");
        values["view_href"] = adHref("17_s", ad.id, false);
        rows += PageTemplate::render("ad-row.html", values);
        ++count;
    }
    const std::string countText = count == 0   ? "Aucune annonce."
                                  : count == 1 ? "1 annonce."
                                               : std::to_string(count) + " annonces.";
    const std::string content = PageTemplate::render(
        "ads.html", {{"query", query}, {"count_text", countText}, {"rows", rows}});
    return Reply::page(200, "Nos annonces", content,
                       QJsonObject{{"event", "view"}, {"page", "ads"}, {"count", qint64(count)}});
}

// The section is checked before the command, so a bad section gets its own reply even when the
// command is also unknown. An empty cmd shows the ad, like "view".
Reply AdPages::show(const httplib::Request &request)
{
    bool valid = false;
    const std::string ca = regionSection(request, &valid);
    if (!valid) {
        return Reply::badSection();
    }
    const std::string cmd = param(request, "cmd");
    if (cmd != "" && cmd != "view" && cmd != "delete") {
        return Reply::error(400, "Commande inconnue",
                            "Cette page ne connaît pas la commande « " + cmd + " ».",
                            "bad_command");
    }
    const bool deletion = cmd == "delete";
    // The ad number is taken exactly as the address gives it: a number with
    // blanks or an empty one is simply an ad that does not exist.
    const std::string id = param(request, "id");
    // The event is built before the lookup, so that an unknown ad is still reported with the id
    // that was asked for.
    QJsonObject event{{"event", "view"}, {"page", deletion ? "delete" : "ad"}, {"ad", q(id)}};
    const std::optional<Ad> ad = ads_.find(id);
    if (!ad) {
        return unknownAd(id, event);
    }
    event.insert("known", true);
    if (deletion) {
        return Reply::page(200, deleteTitle, PageTemplate::render("delete.html", adValues(*ad, ca)),
                           event);
    }
    return Reply::page(200, ad->title, PageTemplate::render("ad.html", adValues(*ad, ca)), event);
}

// The section is checked first, then the command, then the step; only "confirm" and "password" are
// accepted.
Reply AdPages::deletionStep(const httplib::Request &request)
{
    bool valid = false;
    const std::string ca = regionSection(request, &valid);
    if (!valid) {
        return Reply::badSection();
    }
    if (param(request, "cmd") != "delete") {
        return Reply::error(400, "Commande inconnue", "Cette page attend la commande « delete ».",
                            "bad_command");
    }
    const std::string id = param(request, "id");
    const std::string step = param(request, "step");
    // The confirm step checks no password: it only shows the password form with an empty banner.
    if (step == "confirm") {
        QJsonObject event{{"event", "view"}, {"page", "password"}, {"ad", q(id)}};
        const std::optional<Ad> ad = ads_.find(id);
        if (!ad) {
            return unknownAd(id, event);
        }
        event.insert("known", true);
        PageTemplate::Values values = adValues(*ad, ca);
        values["banner"] = "";
        return Reply::page(200, deleteTitle, PageTemplate::render("password.html", values), event);
    }
    if (step != "password") {
        return Reply::error(400, "Étape inconnue",
                            "La suppression ne connaît pas l'étape « " + step + " ».", "bad_step");
    }

    // The password is checked before the ad is looked up, so the event reports password_ok even
    // for an unknown ad.
    const bool passwordOk = ads_.passwordMatches(param(request, "passwd"));
    QJsonObject event{{"event", "delete"}, {"ad", q(id)}, {"password_ok", passwordOk}};
    const std::optional<Ad> ad = ads_.find(id);
    if (!ad) {
        event.insert("deleted", false);
        return unknownAd(id, event);
    }
    event.insert("known", true);
    if (!passwordOk) {
        // The password question comes back so that the user can try again;
        // nothing is deleted.
        event.insert("deleted", false);
        PageTemplate::Values values = adValues(*ad, ca);
        values["banner"] = PageTemplate::render(
            "banner.html", {{"kind", "error"},
                            {"text", "Mot de passe incorrect : l'annonce n'a pas été supprimée."}});
        // A wrong password gets status 403 with the password form again and an error banner, and
        // the ad is left in place.
        return Reply::page(403, deleteTitle, PageTemplate::render("password.html", values), event);
    }
    // The ad is looked up again through remove; if it is gone by then, the answer is the
    // unknown-ad page, with deleted false.
    const std::optional<Ad> removed = ads_.remove(id);
    event.insert("deleted", removed.has_value());
    if (!removed) {
        return unknownAd(id, event);
    }
    return Reply::page(200, "Annonce supprimée",
                       PageTemplate::render("deleted.html", adValues(*removed, ca)), event);
}

// The event is taken by value, so each caller's own event gets known set to false before the
// not-found page is returned with unknownAdStatus.
Reply AdPages::unknownAd(const std::string &id, QJsonObject event)
{
    event.insert("known", false);
    return Reply::page(unknownAdStatus, "Annonce introuvable",
                       PageTemplate::render("no-ad.html", {{"id", id}}), event);
}

} // namespace practice
