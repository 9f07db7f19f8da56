// Names of keys and game-controller inputs as SDL spells them, and SDL's scancodes mapped onto
// the engine's key codes: the window platform and input scripts share this one table.
#pragma once
#include <optional>
#include <string_view>

#include "engine/input/Input.h"

namespace engine {

/// The key code of an SDL scancode; KeyCode::None for keys the engine does not read.
KeyCode KeyFromScancode(int sdlScancode);

/// The key code of an SDL key name ("W", "Space", "Escape", "F10", "1", "Left Shift"; any
/// case); nullopt for a name SDL does not know or a key the engine does not read.
std::optional<KeyCode> KeyFromName(std::string_view name);

/// SDL's name of a key code ("W", "Space", "Left"); empty for KeyCode::None.
std::string_view KeyName(KeyCode key);

/// A game-controller button or axis by SDL's name ("a", "start", "dpup", "leftx",
/// "triggerright").
struct PadInput {
  bool axis = false;
  int index = 0;  // a PadButton or a PadAxis
};
std::optional<PadInput> PadFromName(std::string_view name);
std::string_view PadButtonName(PadButton b);
std::string_view PadAxisName(PadAxis a);

}  // namespace engine
