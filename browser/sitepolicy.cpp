/*
 * Implements the site policy's tests. The constructor cuts the site host down to its last two
 * labels and normalizes each added host, and each Allows method compares a URL's host with that
 * domain, its subdomains and the added list, letting everything through when the domain is empty.
 */
#include "browser/sitepolicy.h"

namespace {

QString Normalized(const QString &host)
{
    QString plain = host.trimmed().toLower();
    // Trailing dots are dropped, so "Shop.Nvk.Test." compares equal to "shop.nvk.test".
    while (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    return plain;
}

bool IsWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

TSitePolicy::TSitePolicy(const QString &siteHost, const QStringList &addedHosts)
{
    const QStringList labels = Normalized(siteHost).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // "annonces.nvk.test" gives three labels and keeps "nvk.test"; a single label such as
    // "localhost" is kept whole, and an empty host gives an empty domain, which turns confinement
    // off.
    domain_ = labels.size() >= 2 ? labels.mid(labels.size() - 2).join(QLatin1Char('.'))
                                 : labels.join(QLatin1Char('.'));
    for (const QString &host : addedHosts) {
        const QString added = Normalized(host);
        if (!added.isEmpty())
            added_.append(added);
    }
}

bool TSitePolicy::AllowsHost(const QString &host) const
{
    if (!Confines())
        return true;
    const QString plain = Normalized(host);
    // The leading dot keeps "othernvk.test" from passing as a subdomain of "nvk.test".
    return plain == domain_ || plain.endsWith(QLatin1Char('.') + domain_) || added_.contains(plain);
}

bool TSitePolicy::AllowsResource(const QUrl &url) const
{
    if (!Confines())
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return IsWeb(url) && AllowsHost(url.host());
}

bool TSitePolicy::AllowsNavigation(const QUrl &url) const
{
    if (!Confines())
        return true;
    // The engine's own blank page is where every page starts; a picture
    // given whole in its address shows and runs nothing (an SVG could).
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    if (url.scheme().toLower() == QLatin1String("data")) {
        // The type is the path up to its first comma: "data:image/png;base64,..." gives
        // "image/png;base64", which passes, while "image/svg+xml" is refused.
        const QString type = url.path().section(QLatin1Char(','), 0, 0).toLower();
        return type.startsWith(QLatin1String("image/")) &&
               !type.startsWith(QLatin1String("image/svg"));
    }
    return IsWeb(url) && AllowsHost(url.host());
}
