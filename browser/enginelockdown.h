#pragma once

#include <QByteArray>

class QObject;
class QWebEngineProfile;
class TRequestFilter;
class TSitePolicy;
class TWebPage;

// What the tool's engine may load, run and ask for, all set here. The
// engine gets no security updates (see the README's Security): what the
// site's pages do not need is off, so that a page has less to use.
namespace enginelockdown {

// The engine's command line as the QTWEBENGINE_CHROMIUM_FLAGS variable
// gives it, with V8's flags: without the JIT (and so without WebAssembly)
// unless jitless is false. Set before the application object is made.
QByteArray EngineFlags(const QByteArray &given, bool jitless);

// The page's settings (no WebGL, plugins, PDF viewer, screen capture,
// clipboard, full screen, local files...), every permission, file system
// access, protocol handler and full screen request refused without a
// prompt, every download refused (and journaled), and the request filter
// installed on the profile. Owner keeps the connections.
void LockDown(QWebEngineProfile *profile, TWebPage *page, TRequestFilter *filter, QObject *owner);

// Confines the engine to the policy's hosts: every request the filter sees
// and every main-frame navigation the page is asked for.
void Confine(TRequestFilter *filter, TWebPage *page, const TSitePolicy &policy);

} // namespace enginelockdown
