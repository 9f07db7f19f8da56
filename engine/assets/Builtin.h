// Built-in assets: the application's own object templates, materials, textures, clips and
// scenes, found by resource path in its data folder ("prefabs/box", "Materials/Hand_Diffuse",
// "Textures/d_gloves_0", "Sounds/explode", the scene "test") and decoded once.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"

namespace engine {

/// Templates, materials and scenes are stored as one small content pack each (PACKS.md) at
/// their path, the pack's asset named by the path's last part being the one the path stands
/// for; textures as PNG (or such a pack), clips as OGG Vorbis. A path whose first letter is in the other
/// case ("Prefabs/decal3" for "prefabs/decal3") finds the same file. A missing asset gives null
/// (the game asks for some that may not exist, such as a knife's fire sound); a damaged one
/// gives null with one log line the first time.
class BuiltinAssets {
 public:
  /// The template named after the path's last part ("box" for "prefabs/box").
  static ObjectTemplatePtr Template(const std::string& path);
  static MaterialPtr Material(const std::string& path);
  /// A texture for 3D use (mipmapped, repeating), from a PNG or a pack at the path.
  static TexturePtr Texture(const std::string& path);
  /// A picture for the GUI (drawn at its size: no mipmaps, clamped at the edges), read from the
  /// PNG at the path as it is written; shared while anyone holds it.
  static TexturePtr Image(const std::string& path);
  static AudioClipPtr Audio(const std::string& path);
  /// Opens the clips at PATHS not open yet side by side on a few threads, each as Audio() would
  /// (missing: null; damaged: null and its one log line), so that Audio() then finds them.
  static void OpenAudio(const std::vector<std::string>& paths);
  /// The built-in scene NAME ("Scenes/" + NAME).
  static ObjectTemplatePtr Scene(const std::string& name);
  /// Forgets every decoded asset (tests).
  static void Clear();
};

}  // namespace engine
