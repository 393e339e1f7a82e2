#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the engine may go: the site's own hosts, those under the site's
// registrable domain (for annonces.nvk.test, *.nvk.test), and the hosts the
// user adds (a site whose images come from another domain); by http or
// https. Data and blob addresses (images the page makes, the page's own
// objects) leave the machine for nowhere and are allowed to the page's
// resources; a navigation takes http and https alone, and data: pictures
// other than SVG.
class TSitePolicy {
public:
    TSitePolicy() = default;
    TSitePolicy(const QString &siteHost, const QStringList &addedHosts);

    // An empty policy confines nothing (a host made by a test).
    bool Confines() const { return !domain_.isEmpty(); }
    // The registrable domain: the site host's last two labels. The tool's
    // site has none of the public suffixes of two labels (.co.uk and the
    // like), where this would be too wide.
    const QString &Domain() const { return domain_; }

    bool AllowsHost(const QString &host) const;
    bool AllowsResource(const QUrl &url) const;
    bool AllowsNavigation(const QUrl &url) const;

private:
    QString domain_;
    QStringList added_;
};
