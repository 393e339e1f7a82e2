#include "browser/enginelockdown.h"

#include "browser/requestfilter.h"
#include "browser/sitepolicy.h"
#include "browser/webpage.h"
#include "diagnostics/logging.h"
#include "journal/journal.h"

#include <QList>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif

namespace enginelockdown {

namespace {

// Every permission a page asks for (camera, microphone, location,
// notifications, screen capture, pointer lock...) is refused without a
// prompt. The one difference between the releases the tool builds on: Qt
// 6.8 (Debian 13) asks through QWebEnginePermission and marks the older
// feature requests deprecated; Qt 6.4 (Debian 12) has only those.
void DenyPermissions(TWebPage *page)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                     [](QWebEnginePermission permission) {
                         qCDebug(lcBrowser) << "permission refused:" << permission.permissionType()
                                            << permission.origin();
                         permission.deny();
                     });
#else
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                         qCDebug(lcBrowser) << "permission refused:" << feature << origin;
                         page->setFeaturePermission(origin, feature,
                                                    QWebEnginePage::PermissionDeniedByUser);
                     });
#endif
}

} // namespace

QByteArray EngineFlags(const QByteArray &given, bool jitless)
{
    // The engine reads the variable split at blanks, and takes the last of
    // several --js-flags: the user's V8 flags and the tool's go into one,
    // separated by tabs, which the engine keeps and V8 splits at.
    QList<QByteArray> flags;
    QList<QByteArray> v8;
    for (const QByteArray &flag : given.split(' ')) {
        if (flag.isEmpty())
            continue;
        if (flag.startsWith("--js-flags=")) {
            if (flag.size() > 11)
                v8.append(flag.mid(11));
            continue;
        }
        flags.append(flag);
    }
    // Without the JIT, WebAssembly is off too: V8 says so on standard error
    // unless it is told.
    if (jitless)
        v8 << "--jitless"
           << "--no-expose-wasm";
    if (!v8.isEmpty())
        flags.append("--js-flags=" + v8.join('\t'));
    return flags.join(' ');
}

void LockDown(QWebEngineProfile *profile, TWebPage *page, TRequestFilter *filter, QObject *owner)
{
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The window never shows a page's icon; fetching and decoding it would
    // keep the page busy just as the tool starts working on a new page.
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    for (const QWebEngineSettings::WebAttribute off :
         {QWebEngineSettings::WebGLEnabled, QWebEngineSettings::Accelerated2dCanvasEnabled,
          QWebEngineSettings::PluginsEnabled, QWebEngineSettings::PdfViewerEnabled,
          QWebEngineSettings::ScreenCaptureEnabled,
          QWebEngineSettings::JavascriptCanAccessClipboard, QWebEngineSettings::JavascriptCanPaste,
          QWebEngineSettings::FullScreenSupportEnabled,
          QWebEngineSettings::LocalContentCanAccessRemoteUrls,
          QWebEngineSettings::LocalContentCanAccessFileUrls,
          QWebEngineSettings::AllowRunningInsecureContent,
          QWebEngineSettings::AllowGeolocationOnInsecureOrigins,
          QWebEngineSettings::AllowWindowActivationFromJavaScript,
          QWebEngineSettings::HyperlinkAuditingEnabled, QWebEngineSettings::DnsPrefetchEnabled,
          QWebEngineSettings::NavigateOnDropEnabled})
        settings->setAttribute(off, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    DenyPermissions(page);
    QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::fullScreenRequested, page,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
    // No download is kept: the tool downloads nothing, and a page that
    // starts one is refused, with a line in the journal.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, owner,
                     [](QWebEngineDownloadRequest *download) {
                         Journal().RefusedDownload(download->url());
                         download->cancel();
                     });
    // Each request of the engine goes through the filter; a navigation the
    // page refuses is counted with the filter's refusals.
    profile->setUrlRequestInterceptor(filter);
    QObject::connect(page, &TWebPage::navigationRefused, filter, &TRequestFilter::NoteRefused);
}

void Confine(TRequestFilter *filter, TWebPage *page, const TSitePolicy &policy)
{
    filter->SetPolicy(policy);
    page->SetPolicy(policy);
}

} // namespace enginelockdown
