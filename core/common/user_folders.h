#pragma once
// The user's folders as the XDG base directories name them, each with Marvane's own
// folder under it: "$XDG_STATE_HOME/marvane" (the run journals, the results store's queue),
// "$XDG_DATA_HOME/marvane" (the embedded results store), "$XDG_CONFIG_HOME/marvane"
// (marvane.conf). A variable that is not set, or not an absolute path, falls back to the
// folder under the home folder that the base directories give for it.

#include <filesystem>

namespace marvane {

// HOME, or the home folder of the password database when HOME is not set; empty when
// neither tells one.
std::filesystem::path HomeFolder();

// "<xdgValue>/marvane" for an absolute xdgValue, else "<home>/<underHome>/marvane"; empty
// without either (nullptr for a variable that is not set).
std::filesystem::path UserFolderFrom(const char* xdgValue, const char* home, const char* underHome);

std::filesystem::path UserStateFolder();   // XDG_STATE_HOME, ~/.local/state
std::filesystem::path UserDataFolder();    // XDG_DATA_HOME, ~/.local/share
std::filesystem::path UserConfigFolder();  // XDG_CONFIG_HOME, ~/.config

}  // namespace marvane
