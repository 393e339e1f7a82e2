#pragma once

// What Qt and the engine print about the machine the tests run on, not about
// the code under test: a headless run has no GPU, no OpenGL and no Vulkan, and
// a ctest entry may name a locale that the machine has not generated. The
// test programs that fail on unexpected warnings all let these through.
// Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13) word them differently, and 6.8
// says more; each wording is listed.

#include <QString>
#include <QStringList>

namespace testutil {

inline bool IsMachineWarning(const QString &message)
{
    static const QStringList machineWarnings = {
        // No OpenGL: 6.4's words, then 6.8's.
        QStringLiteral("WebEngineContext used before QtWebEngineCore::initialize"),
        QStringLiteral("No suitable graphics backend found"),
        QStringLiteral("WebEngineContext is used before QtWebEngineQuick::initialize() or OpenGL "
                       "context creation failed."),
        QStringLiteral("QRhiGles2: Failed to create temporary context"),
        QStringLiteral("QRhiGles2: Failed to create context"),
        // No Vulkan and no GPU, which 6.8's engine looks for.
        QStringLiteral("This plugin does not support createPlatformVulkanInstance"),
        QStringLiteral("QVulkanInstance: Failed to initialize Vulkan"),
        QStringLiteral("Unable to detect GPU vendor."),
        // The headless platform has no window manager to size or raise a
        // window.
        QStringLiteral("This plugin does not support propagateSizeHints()"),
        QStringLiteral("This plugin does not support raise()"),
        // The locale named is not generated here, so Qt is left with "C" and
        // switches to C.UTF-8: 6.8 says so, 6.4 did it silently.
        QStringLiteral("Detected locale \"C\" with character encoding"),
    };
    for (const QString &warning : machineWarnings) {
        if (message.contains(warning))
            return true;
    }
    return false;
}

} // namespace testutil
