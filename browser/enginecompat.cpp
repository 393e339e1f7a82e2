/*
 * Refuses every permission a page requests, logging each refusal, through whichever permission API
 * the Qt WebEngine release being built provides, chosen at compile time.
 */
#include "browser/enginecompat.h"

#include "diagnostics/logging.h"

#include <QWebEnginePage>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif

namespace enginecompat {

void DenyPermissions(QWebEnginePage *page)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                     [](QWebEnginePermission permission) {
                         qCDebug(lcBrowser) << "permission refused:" << permission.permissionType()
                                            << permission.origin();
                         permission.deny();
                     });
#else
    // The older API answers through the page with the origin and feature, so the lambda captures
    // the page; the newer one hands over a permission object that denies itself.
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                         qCDebug(lcBrowser) << "permission refused:" << feature << origin;
                         page->setFeaturePermission(origin, feature,
                                                    QWebEnginePage::PermissionDeniedByUser);
                     });
#endif
}

} // namespace enginecompat
