// Plain settings of the scene's look that assets carry and the renderer applies: fog and sky.
#pragma once
#include <glm/glm.hpp>

namespace engine {

/// Fog of the scene, applied by distance from the camera (the sky is not fogged).
struct FogSettings {
  bool enabled = false;
  glm::vec4 color{0.7f, 0.75f, 0.8f, 1.0f};
  float start = 40.0f;  // metres where it begins
  float end = 200.0f;   // metres where it hides everything
};

/// A sky gradient drawn behind the scene instead of a flat clear, with a glow around the sun.
struct SkySettings {
  glm::vec4 zenith{0.22f, 0.42f, 0.75f, 1.0f};
  glm::vec4 horizon{0.78f, 0.85f, 0.92f, 1.0f};
  glm::vec4 ground{0.45f, 0.47f, 0.5f, 1.0f};  // below the horizon
  glm::vec4 sunColor{1.0f, 0.9f, 0.7f, 1.0f};
  /// The direction the sunlight travels; zero: the scene light's, or straight down without one.
  glm::vec3 sunDirection{0.0f};
  float sunSize = 0.03f;  // radius of the bright disc, radians
  float glow = 0.35f;     // strength of the halo around the sun and of the horizon under it
};

}  // namespace engine
