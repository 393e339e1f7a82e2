#include "browser/sitepolicy.h"

#include <gtest/gtest.h>

// Where the engine may go once it is confined to annonces.nvk.test and one
// host the user added: the site's registrable domain, by http or https, and
// for a page's resources its own data and blob objects.
TEST(SitePolicyTest, OnlyTheSitesDomainAndTheAddedHostsByHttp)
{
    const TSitePolicy policy(QStringLiteral("annonces.nvk.test"),
                             {QStringLiteral(" Images.CDN.example. "), QString()});
    EXPECT_EQ(policy.Domain(), QStringLiteral("nvk.test"));
    const struct {
        const char *url;
        bool resource;
        bool navigation;
    } rows[] = {
        {"http://annonces.nvk.test/ai/form/0?ca=17_s", true, true},
        {"https://ANNONCES.NVK.TEST./", true, true},
        {"http://static.annonces.nvk.test/a.js", true, true},
        {"http://nvk.test/", true, true},
        {"http://evilnvk.test/", false, false},
        {"http://nvk.test.evil.example/", false, false},
        {"http://images.cdn.example/p.jpg", true, true},
        {"http://cdn.example/p.jpg", false, false},
        {"ftp://annonces.nvk.test/", false, false},
        {"file:///etc/hostname", false, false},
        {"javascript:alert(1)", false, false},
        {"data:image/png;base64,iVBORw0KGgo=", true, true},
        {"data:image/svg+xml,<svg/>", true, false},
        {"data:text/html,<script>1</script>", true, false},
        {"blob:http://annonces.nvk.test/1234", true, false},
        {"about:blank", false, true},
        {"chrome://settings", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.url);
        const QUrl url(QString::fromLatin1(row.url));
        EXPECT_EQ(policy.AllowsResource(url), row.resource);
        EXPECT_EQ(policy.AllowsNavigation(url), row.navigation);
    }
    // An empty policy confines nothing: a browser a test makes for itself.
    EXPECT_TRUE(TSitePolicy().AllowsNavigation(QUrl(QStringLiteral("http://ailleurs.test/"))));
}
