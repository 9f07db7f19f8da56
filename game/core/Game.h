// The game's entry point for the application: settings and the start scene.
#pragma once

namespace game {

/// Applies the settings to the game's static configuration (endpoints, seed, time scale,
/// preference file) and builds the start scene, whose boot component runs the start-up sequence.
void Boot();

/// Destroys the whole scene and resets the game's static state (tests, shutdown).
void Shutdown();

}  // namespace game
