// Generated textures: the palette atlases of models and their skins, map surfaces, GUI pictures.
#pragma once
#include <string>

#include "engine/assets/Assets.h"

namespace packer {

/// Deterministic noise in [0, 1) of a texel.
float Hash(int x, int y, uint32_t seed);

/// Overrides of the atlas's default cell colours.
struct Palette {
  glm::u8vec4 cells[16];
  Palette();
  Palette& Set(int cell, glm::u8vec4 c) {
    cells[cell] = c;
    return *this;
  }
};

/// A skin's look: how the body cells of the atlas are painted.
struct SkinStyle {
  enum class Kind { Solid, Camo, Gold, Stripes, Hex, Wood, Stone, Flag, Art };
  Kind kind = Kind::Solid;
  glm::u8vec4 a{120, 120, 120, 255}, b{60, 60, 60, 255}, c{30, 30, 30, 255};
};

/// The 128 x 128 palette atlas named NAME: every cell its colour with a faint grain and a
/// darker rim, so that block faces read as parts.
engine::TexturePtr Atlas(const std::string& name, const Palette& p, uint32_t seed);
/// The same atlas with the skin painted over the body cells (metal, polymer, wood, accent).
engine::TexturePtr SkinAtlas(const std::string& name, const Palette& p, const SkinStyle& s, uint32_t seed);
/// The style of the skin named SKIN (the catalogue's skin names: "GOLD", "CAMOUFLAGE", ...).
SkinStyle StyleFor(const std::string& skin);

/// Map surfaces, 128 x 128, tiling.
engine::TexturePtr Surface(const std::string& name, const std::string& kind, uint32_t seed);

/// The three pieces of the menu's picture button: rounded start cap, body, end cap.
engine::TexturePtr ButtonPiece(const std::string& name, int piece);

/// The gloves and sleeves of the first-person hands.
engine::TexturePtr HandTexture(const std::string& name);

/// A force-field tile: bright rim, faint banded fill (the capture zone, the barrier).
engine::TexturePtr Field(const std::string& name, glm::u8vec4 color);

/// A soft radial glow (muzzle flashes, tracers, the capture zone).
engine::TexturePtr Glow(const std::string& name, glm::u8vec4 color);

}  // namespace packer
