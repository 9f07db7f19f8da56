// Red arrows around the screen centre pointing towards whoever last damaged the local player,
// up to 16 at once, each for 2.5 s.
#pragma once
#include <array>

#include <glm/vec3.hpp>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"

class HUDIndicator : public engine::Component {
 public:
  static constexpr int kSlots = 16;
  static inline HUDIndicator* cs = nullptr;
  static inline bool show = false;
  static inline std::array<float, kSlots> time{};
  static inline std::array<glm::vec3, kSlots> pos{};
  static inline int count = 0;

  engine::TexturePtr tTex;
  float width = 0.0f;

  void Awake() override { cs = this; }
  void LoadEnd() override;
  void OnResize() override;
  void OnGUI() override;
  static void SetActive(bool val) { show = val; }
  /// The local player was hurt by someone at P.
  static void Set(const glm::vec3& p);
  /// Degrees from FORWARD to the direction TO, turning about the world's up axis (clockwise seen
  /// from above positive, so a point to the right is +90); 0 for a point straight above or below.
  static float Angle(const glm::vec3& forward, const glm::vec3& to);
  /// The arrow's side LEFT seconds before it ends: larger at first, shrinking to WIDTH in 0.15 s.
  static float Size(float left, float width);

  static void ResetStatics();
};
