// The heads-up display of a match: the state the game-server messages write directly.
#pragma once
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

/// The HUD's timing and tracking fields. Drawing and the entry points that drive it come with the
/// HUD itself; the handlers of the game link write these fields.
class HUD : public engine::Component {
 public:
  static inline HUD* cs = nullptr;
  /// Cooldown of the class skill in seconds, and the game time at which it is ready again.
  static inline float cooldown = 0.0f;
  static inline float timeskill = 0.0f;
  /// Seconds of preparation left before the round starts; 0 for none.
  static inline int TimerPrepare = 0;
  /// The placed shield whose health bar is shown, until drawenttime.
  static inline engine::GameObject* trEnt = nullptr;
  static inline float drawenttime = 0.0f;
  static inline float enthp = 0.0f;
  static inline float entmaxhp = 0.0f;
  /// Game time at which to leave the finished match; 0 = none pending.
  static inline float tDevDropMenu = 0.0f;

  /// The team that holds the capture point.
  int pointsteam = 0;

  void Awake() override { cs = this; }

  /// The match is over: leave it five seconds from now.
  static void DevDropMenu();

  static void ResetStatics();
};
