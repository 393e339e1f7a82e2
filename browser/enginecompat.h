#pragma once

class QWebEnginePage;

// What differs between the Qt WebEngine releases the tool builds on (6.4 of
// Debian 12, 6.8 of Debian 13), in one place.
namespace enginecompat {

// Every permission a page asks for (camera, microphone, location,
// notifications, screen capture, pointer lock…) is refused without a
// prompt. Qt 6.8 asks through QWebEnginePermission and marks the older
// feature requests deprecated; Qt 6.4 has only those.
void DenyPermissions(QWebEnginePage *page);

} // namespace enginecompat
