// Built-in assets: object templates and materials shipped with the application. Each one is a
// small pack (content/PACKS.md) stored as a resource below the data folder under its lookup path
// ("prefabs/p_soldier", "Materials/Soldier_basecolor_red"); the pack's asset named by the path's
// last segment is the one the path stands for.
#pragma once
#include <string>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"

namespace engine {

class BuiltinAssets {
 public:
  /// The template, material or texture at PATH, or null when there is none (a damaged resource
  /// is logged once). Packs are opened on first use and kept.
  static ObjectTemplatePtr Template(const std::string& path);
  static MaterialPtr Material(const std::string& path);
  static TexturePtr Texture(const std::string& path);
  /// Forgets every opened resource (tests, or after the data folder changed).
  static void Clear();
};

}  // namespace engine
