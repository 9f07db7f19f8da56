// The game's sound set: every built-in clip by resource path, with the recipe that makes it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sfx/Synth.h"

namespace sfx {

/// What a clip is, which decides how loud it may be.
enum class Kind { Shot, Mechanism, Blade, Explosion, Footstep, Signal };

struct SoundDef {
  std::string path;  // resource path without extension ("Sounds/w/s_ak47_fire_0")
  Kind kind;
  std::function<Clip()> make;
};

/// Every clip, in a fixed order.
const std::vector<SoundDef>& Catalogue();

/// The finished samples of D: made, trimmed and levelled.
Clip Render(const SoundDef& d);

/// The finished clip of D as OGG Vorbis bytes (the same every time).
std::vector<uint8_t> RenderOgg(const SoundDef& d);

}  // namespace sfx
