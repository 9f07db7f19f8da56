// The effect templates of the match: muzzle flashes (first and third person, per weapon kind),
// the red dot, tracer, bullet hole, explosion, scans, regeneration, burst, blood splashes and the
// crossbow bolt stuck in the world; billboards and particle systems over generated textures.
#pragma once
#include <string>
#include <vector>

#include "tools/packer/Packs.h"

namespace packer {

/// Built-in resource paths of the effects, in a fixed order.
const std::vector<std::string>& EffectPaths();

/// Fills P with the effect at built-in PATH (its template, textures and materials); false when
/// PATH is not an effect.
bool BuildEffect(const std::string& path, PackContents& p);

}  // namespace packer
