// Graphics quality settings the renderer applies: anti-aliasing, the texture resolution limit and
// the resolution of the 3D scene.
#pragma once

namespace engine {

struct QualitySettings {
  /// Multisample anti-aliasing level (0 off, 1 = 2 samples, 2 = 4 samples); the renderer
  /// takes it at the start of every frame.
  static inline int antiAliasing = 0;
  /// Mipmapped textures are drawn at 1 / 2^limit of their resolution: 0 full, 1 half, 2 quarter.
  static inline int masterTextureLimit = 0;
  /// The cameras' scene is drawn at this share of the screen's width and height (0.25 to 1) and
  /// stretched over the screen with filtering; the GUI is always drawn at full resolution.
  static inline float renderScale = 1.0f;
};

}  // namespace engine
