// Graphics quality settings the renderer applies: anti-aliasing and the texture resolution limit.
#pragma once

namespace engine {

struct QualitySettings {
  /// Multisample anti-aliasing level (0 off, 1 = 2 samples, 2 = 4 samples); the renderer
  /// takes it at the start of every frame.
  static inline int antiAliasing = 0;
  /// Mipmapped textures are drawn at 1 / 2^limit of their resolution: 0 full, 1 half, 2 quarter.
  static inline int masterTextureLimit = 0;
};

}  // namespace engine
