#pragma once

#include <QString>

// Where the tool keeps its files in the user's home, as the desktop's base
// directories say.
namespace userfiles {

// The tool's state folder, for the journal and the cars' states:
// $XDG_STATE_HOME/nvk, or ~/.local/state/nvk where XDG_STATE_HOME is unset
// or relative (other desktop programs ignore a relative one too).
QString StateFolder();

// The tool's settings file ($XDG_CONFIG_HOME/nvk/nvk.conf): the
// advertiser's profile, the account's password where no keyring keeps it,
// and the last stock opened.
QString SettingsPath();

// The tool's cache folder ($XDG_CACHE_HOME/nvk, ~/.cache/nvk by default):
// what it can make again, such as the photos' upload copies.
QString CacheFolder();

} // namespace userfiles
