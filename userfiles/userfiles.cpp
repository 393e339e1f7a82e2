/*
 * Builds the paths of the tool's state folder, settings file and cache folder, each under an nvk
 * subfolder.
 */
#include "userfiles/userfiles.h"

#include <QDir>
#include <QStandardPaths>

namespace userfiles {

QString StateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative XDG_STATE_HOME falls back to ~/.local/state.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/nvk");
}

QString SettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/nvk/nvk.conf");
}

QString CacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/nvk");
}

} // namespace userfiles
