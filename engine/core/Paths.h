// Where the application's files live: its version, its executable, its data folder (beside the
// executable in a build tree, under the install prefix once installed) and the user's folders
// for preferences, downloads and logs (the XDG base directories).
#pragma once
#include <string>
#include <string_view>

namespace engine::paths {

/// The project's version ("0.1.0"), one for every program.
std::string_view Version();

/// The folder of the running executable (read once); "." when the system does not say.
const std::string& ExecutableDir();

/// The data folder a program finds by itself: EXECUTABLEDIR/data when it exists (a build tree),
/// else the installed data folder relative to EXECUTABLEDIR (PREFIX/share/voltrane for
/// PREFIX/bin), so an installed tree may be moved as a whole.
std::string DefaultDataDir();

/// True when the executable runs from an installed tree rather than from a build tree.
bool Installed();

/// The user's folders, each with "voltrane" (or SUB) below the XDG base directory:
/// $XDG_DATA_HOME or ~/.local/share (preferences, the devserver's accounts),
/// $XDG_CACHE_HOME or ~/.cache (downloaded packs), $XDG_STATE_HOME or ~/.local/state (logs and
/// crash reports). Nothing is created here.
std::string UserData(std::string_view sub = "voltrane");
std::string UserCache(std::string_view sub = "voltrane");
std::string UserState(std::string_view sub = "voltrane");

}  // namespace engine::paths
