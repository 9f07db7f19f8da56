// The game's settings: every name the command line (--set NAME=VALUE) accepts, with defaults.
#pragma once

namespace game {

/// Defines every game setting in the engine's registry; safe to call more than once.
void DefineSettings();

}  // namespace game
