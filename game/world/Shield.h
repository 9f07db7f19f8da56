// A placed shield: thrown, it unfolds, settles on the ground once its owner stepped away and
// then stands on the settled shields' layer; a detonation folds it away.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
class Animation;
class Rigidbody;
}  // namespace engine

class Shield : public engine::Component {
 public:
  static constexpr float kClearance = 0.5f;  // the local body's distance before it settles
  static constexpr float kGroundProbe = 0.05f;
  engine::Rigidbody* rb = nullptr;
  engine::Animation* ani = nullptr;
  bool updatepos = false;
  bool destroy = false;
  float destroytime = 0.0f;
  int destroyuid = 0;
  bool updateanim = false;
  float updateanimtime = 0.0f;

  void Awake() override;
  void OnEnable() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void Update() override;
  /// Folds the shield away: the pool lets it go 0.25 s later.
  void SetDestroy(int uid);
};
