// The input bridge: every frame it turns the move and look values of the touch controls, the
// keyboard and the mouse into inputs for the movement controller and the camera rig.
#pragma once
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

class ExamplePlayer : public engine::Component {
 public:
  /// The last move input (x sideways, z forward, length up to 1), before its turn into world
  /// space; the position sender takes its key flags from it.
  static inline glm::vec3 _moveInputVector{0.0f};
  /// The look input of the last frame (x turn, y pitch), after the look scale.
  static inline glm::vec3 lookInput{0.0f};

  /// What the touch controls feed each frame: the stick (SIDE right, FORWARD ahead, each -1..1)
  /// and the look area's turn values (1 turns the view by sens degrees).
  static inline float touchSide = 0.0f, touchForward = 0.0f, touchLookX = 0.0f, touchLookY = 0.0f;
  /// Escape freed the pointer; a click in the view takes it again.
  static inline bool pointerFreed = false;

  /// The look scale: sens x 0.1, slowed while zoomed in proportion to the field of view.
  static float LookScale(float sens, float zoomsens, bool zoomed, float fov);
  /// The first-person move vector of the stick and the keys together, at most length 1.
  static glm::vec3 FirstPersonMove(float side, float forward);

  void Update() override;

  static void ResetStatics();
};
